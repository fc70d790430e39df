/*
 * Carries DDE conversations over Unix-domain stream sockets. EncodeFrame turns a Frame into
 * length-prefixed bytes that WriteAll can send, and FrameReader collects received bytes and cuts
 * them back into frames. A service's socket file lives in the directory that ServiceDirectory has
 * checked, under a name that ServiceFileName builds and ParseServiceFileName takes apart again.
 * ListenAt and AcceptPeer form the server's side, ConnectTo the client's. The counter for
 * temporary names in ListenAt is the only state shared between calls; failures are told through
 * return values.
 */
#include "platform/dde_transport.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vell::dde {

// --- Frames --------------------------------------------------------------------------
// A frame is a 32-bit little-endian length, then that many bytes: the type, then its
// fields. Strings carry a 16-bit length, data a 32-bit one.

namespace {

// Low byte first, whatever the byte order of the machine: 0x00000102 becomes 02 01 00 00.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A name over kMaxName is cut, not refused, because Cursor::String rejects a longer one and the
// whole frame with it.
void PutString(std::vector<std::uint8_t>& out, const std::string& s) {
    const std::size_t n = s.size() > kMaxName ? kMaxName : s.size();
    out.push_back(static_cast<std::uint8_t>(n & 0xFF));
    out.push_back(static_cast<std::uint8_t>(n >> 8));
    out.insert(out.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
}

// Reads fields from the front of a body it does not own. The bytes left are checked before each
// read. A failed read may already have moved past a length, so parsing has to stop at the first
// false, as the && chains in ParseBody do.
class Cursor {
public:
    Cursor(const std::uint8_t* p, std::size_t n) : p_(p), n_(n) {}
    bool U8(std::uint8_t& v) {
        if (n_ < 1) return false;
        v = *p_++;
        --n_;
        return true;
    }
    bool U32(std::uint32_t& v) {
        if (n_ < 4) return false;
        v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(p_[i]) << (8 * i);
        p_ += 4;
        n_ -= 4;
        return true;
    }
    bool String(std::string& s) {
        if (n_ < 2) return false;
        // The bytes 05 01 give 0x0105, or 261, which is over kMaxName and fails below.
        const std::size_t len = p_[0] | (static_cast<std::size_t>(p_[1]) << 8);
        p_ += 2;
        n_ -= 2;
        if (len > kMaxName || len > n_) return false;
        s.assign(reinterpret_cast<const char*>(p_), len);
        p_ += len;
        n_ -= len;
        return true;
    }
    bool Bytes(std::vector<std::uint8_t>& v) {
        std::uint32_t len = 0;
        // The announced length is held against the bytes really present before anything is
        // allocated or copied.
        if (!U32(len) || len > n_) return false;
        v.assign(p_, p_ + len);
        p_ += len;
        n_ -= len;
        return true;
    }
    bool AtEnd() const { return n_ == 0; }

private:
    const std::uint8_t* p_;
    std::size_t n_;
};

// Succeeds only when each field of the type was read and nothing is left over. On failure f may be
// partly filled, so its contents count only after true.
bool ParseBody(const std::uint8_t* body, std::size_t size, Frame& f) {
    Cursor c(body, size);
    std::uint8_t type = 0;
    if (!c.U8(type)) return false;
    f = Frame{};
    bool ok = false;
    switch (static_cast<FrameType>(type)) {
        case FrameType::Connect:
            ok = c.String(f.service) && c.String(f.topic);
            break;
        case FrameType::ConnectReply: {
            std::uint8_t accepted = 0;
            ok = c.U8(accepted) && accepted <= 1;
            f.flags = accepted;
            break;
        }
        case FrameType::Poke:
            ok = c.U32(f.id) && c.U32(f.format) && c.String(f.item) && c.Bytes(f.data);
            break;
        case FrameType::PokeReply:
            ok = c.U32(f.id) && c.U32(f.flags);
            break;
        default:
            return false;
    }
    f.type = static_cast<FrameType>(type);
    return ok && c.AtEnd();
}

}  // namespace

// The body is built first because its length goes in front; that length leaves out its own four
// bytes. An accepted ConnectReply becomes 02 00 00 00 02 01: length 2, type 2, accepted 1.
std::vector<std::uint8_t> EncodeFrame(const Frame& f) {
    std::vector<std::uint8_t> body;
    body.push_back(static_cast<std::uint8_t>(f.type));
    switch (f.type) {
        case FrameType::Connect:
            PutString(body, f.service);
            PutString(body, f.topic);
            break;
        case FrameType::ConnectReply:
            // Any nonzero flag is sent as 1, since ParseBody refuses other values.
            body.push_back(f.flags ? 1 : 0);
            break;
        case FrameType::Poke:
            PutU32(body, f.id);
            PutU32(body, f.format);
            PutString(body, f.item);
            PutU32(body, static_cast<std::uint32_t>(f.data.size()));
            body.insert(body.end(), f.data.begin(), f.data.end());
            break;
        case FrameType::PokeReply:
            PutU32(body, f.id);
            PutU32(body, f.flags);
            break;
    }
    std::vector<std::uint8_t> out;
    out.reserve(body.size() + 4);
    PutU32(out, static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

void FrameReader::Append(const std::uint8_t* bytes, std::size_t size) {
    if (start_ > 0 && start_ == buffer_.size()) {
        buffer_.clear();
        start_ = 0;
    }
    buffer_.insert(buffer_.end(), bytes, bytes + size);
}

// One Append can bring several frames or a part of one, so callers repeat this until it stops
// answering Ready. NeedMore and Bad consume nothing; after Bad the reader stays at the same broken
// frame.
FrameReader::Result FrameReader::Next(Frame& out) {
    const std::size_t avail = buffer_.size() - start_;
    if (avail < 4) return Result::NeedMore;
    const std::uint8_t* p = buffer_.data() + start_;
    // The top byte is widened to unsigned first: as an int, a value of 0x80 or more shifted by 24
    // would reach the sign bit.
    const std::uint32_t len = p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24);
    // Judged before the body has arrived, so an oversized length fails at once instead of making
    // the buffer grow. Zero is bad because a body holds at least its type.
    if (len == 0 || len > kMaxFrame) return Result::Bad;
    if (avail - 4 < len) return Result::NeedMore;
    if (!ParseBody(p + 4, len, out)) return Result::Bad;
    // Only the start moves, so further frames in the buffer need no copying; the storage is
    // emptied once all of it is consumed.
    start_ += 4 + len;
    if (start_ == buffer_.size()) {
        buffer_.clear();
        start_ = 0;
    }
    return Result::Ready;
}

// --- Service directory ---------------------------------------------------------------

bool IsPrivateDirectory(const std::string& path, std::string* why) {
    struct stat st {};
    // lstat does not follow links, so a symbolic link fails the directory test below even when it
    // points to a proper directory.
    if (lstat(path.c_str(), &st) != 0) {
        if (why) *why = path + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        if (why) *why = path + " is not a directory";
        return false;
    }
    if (st.st_uid != geteuid()) {
        if (why) *why = path + " belongs to another user";
        return false;
    }
    // Mode 0700 passes; 0750 leaves 050 after the mask and is refused.
    if ((st.st_mode & 077) != 0) {
        if (why) *why = path + " is open to other users";
        return false;
    }
    return true;
}

std::optional<std::string> ServiceDirectory(std::string* why) {
    std::string dir;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An unset, empty or relative value falls back to the per-user name in /tmp.
    if (runtime && *runtime == '/')
        dir = std::string(runtime) + "/vellumtide";
    else
        dir = "/tmp/vellumtide-" + std::to_string(geteuid());
    // The mode applies only to a directory created here. One that already exists may have any
    // owner or mode, so the check that follows is needed in both cases.
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        if (why) *why = dir + ": " + std::strerror(errno);
        return std::nullopt;
    }
    if (!IsPrivateDirectory(dir, why)) return std::nullopt;
    return dir;
}

namespace {

// '@' and '%' are not kept, so in an escaped name '%' starts an escape and '@' can only be the
// separator.
bool KeepsInFileName(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.';
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Digits only, no sign or spaces. The limit is tested after each digit, so v is never above max
// when it is multiplied and cannot overflow.
bool ParseNumber(const std::string& s, unsigned long long max, unsigned long long& v) {
    if (s.empty() || s.size() > 20) return false;
    v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<unsigned>(c - '0');
        if (v > max) return false;
    }
    return true;
}

}  // namespace

std::string ServiceFileName(const std::string& service, pid_t pid, std::uint32_t instance) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : service) {
        if (KeepsInFileName(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out + "@" + std::to_string(pid) + "." + std::to_string(instance);
}

std::optional<ServiceFile> ParseServiceFileName(const std::string& file) {
    const std::size_t at = file.rfind('@');
    if (at == std::string::npos || at == 0) return std::nullopt;
    const std::size_t dot = file.find('.', at);
    if (dot == std::string::npos) return std::nullopt;
    unsigned long long pid = 0, instance = 0;
    if (!ParseNumber(file.substr(at + 1, dot - at - 1), 0x7FFFFFFF, pid) ||
        !ParseNumber(file.substr(dot + 1), 0xFFFFFFFF, instance) || pid == 0)
        return std::nullopt;
    ServiceFile out;
    out.pid = static_cast<pid_t>(pid);
    out.instance = static_cast<std::uint32_t>(instance);
    for (std::size_t i = 0; i < at; ++i) {
        const char c = file[i];
        if (c == '%') {
            if (i + 2 >= at) return std::nullopt;
            const int hi = HexValue(file[i + 1]), lo = HexValue(file[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out.service += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else if (KeepsInFileName(static_cast<unsigned char>(c))) {
            out.service += c;
        } else {
            return std::nullopt;
        }
    }
    if (out.service.size() > kMaxName) return std::nullopt;
    return out;
}

// --- Sockets -------------------------------------------------------------------------

namespace {

// A path that leaves no room for the closing zero is refused, since a shortened one would name
// another file.
bool FillAddress(const std::string& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace

int ListenAt(const std::string& directory, const std::string& file) {
    static std::atomic<unsigned> counter{0};
    const std::string final = directory + "/" + file;
    const std::string temp = directory + "/.bind-" + std::to_string(getpid()) + "-" +
                             std::to_string(counter.fetch_add(1));
    sockaddr_un addr{};
    sockaddr_un finalAddr{};
    // The final address is never bound; filling it proves that clients will be able to use that
    // path.
    if (!FillAddress(temp, addr) || !FillAddress(final, finalAddr)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    // A file left by an earlier process with the same number would make bind fail.
    unlink(temp.c_str());
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 16) != 0 ||
        rename(temp.c_str(), final.c_str()) != 0) {
        // The cleanup calls may change errno, so the cause of the failure is saved around them.
        const int saved = errno;
        unlink(temp.c_str());
        close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

int ConnectTo(const std::string& path) {
    sockaddr_un addr{};
    if (!FillAddress(path, addr)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        const int saved = errno;
        close(fd);
        errno = saved;
        return -1;
    }
    // Nonblocking mode comes only after connecting, so connect itself can wait while the server's
    // queue is full.
    const int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    return fd;
}

// The kernel supplies these credentials, so nothing the peer sends can alter them.
bool PeerIsSameUser(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
        return false;
    return cred.uid == geteuid();
}

int AcceptPeer(int listenFd) {
    const int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return -1;
    if (!PeerIsSameUser(fd)) {
        close(fd);
        return -1;
    }
    return fd;
}

// The timeout applies to each wait for room, not to the whole call. After false, part of the bytes
// may have gone out, so the stream can end in the middle of a frame.
bool WriteAll(int fd, const std::vector<std::uint8_t>& bytes, int timeoutMs) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // With MSG_NOSIGNAL a closed peer gives an error here; otherwise SIGPIPE would end the
        // process by default.
        const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            if (poll(&p, 1, timeoutMs) <= 0) return false;
            continue;
        }
        return false;
    }
    return true;
}

// Folds only the letters A to Z, independent of the locale; bytes above 127 must match exactly.
bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

}  // namespace vell::dde
