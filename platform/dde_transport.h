// Inside the DDE layer: the frames two instances exchange over a conversation socket,
// the private service directory, and the peer check. Not for program code; tests and
// the fuzzer use it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/export.h"

namespace vell::dde {

// --- Frames --------------------------------------------------------------------------

enum class FrameType : std::uint8_t {
    Connect = 1,       // client -> server: service, topic
    ConnectReply = 2,  // server -> client: accepted
    Poke = 3,          // client -> server: id, format, item, data
    PokeReply = 4,     // server -> client: id, flags
};

struct Frame {
    FrameType type = FrameType::Connect;
    std::string service;
    std::string topic;
    std::string item;
    std::uint32_t id = 0;
    std::uint32_t format = 0;
    std::uint32_t flags = 0;  // PokeReply flags, or ConnectReply accepted (0/1)
    std::vector<std::uint8_t> data;
};

constexpr std::size_t kMaxFrame = 1 << 20;  // a request is a path; anything larger is abuse
constexpr std::size_t kMaxName = 255;       // the desktop's limit for DDE strings

VELL_PLATFORM_API std::vector<std::uint8_t> EncodeFrame(const Frame& frame);

// Collects bytes from a stream and cuts them into frames.
class VELL_PLATFORM_API FrameReader {
public:
    enum class Result { NeedMore, Ready, Bad };
    void Append(const std::uint8_t* bytes, std::size_t size);
    // Bad means the peer broke the format; the connection must be dropped.
    Result Next(Frame& out);

private:
    std::vector<std::uint8_t> buffer_;
    std::size_t start_ = 0;
};

// --- Service directory ---------------------------------------------------------------

// The directory to use: $XDG_RUNTIME_DIR/vellumtide, else /tmp/vellumtide-<uid>.
// Created with mode 0700 when missing; nullopt (with why) when it is not the user's
// own private directory.
VELL_PLATFORM_API std::optional<std::string> ServiceDirectory(std::string* why);
// True when path is a real directory (not a link) owned by the effective user, with
// no access for group or others.
VELL_PLATFORM_API bool IsPrivateDirectory(const std::string& path, std::string* why);

// A registered service's socket is "<escaped name>@<pid>.<instance>"; the name keeps
// letters, digits, '-', '_' and '.', other bytes become %XX.
VELL_PLATFORM_API std::string ServiceFileName(const std::string& service, pid_t pid,
                                              std::uint32_t instance);
struct ServiceFile {
    std::string service;
    pid_t pid = 0;
    std::uint32_t instance = 0;
};
VELL_PLATFORM_API std::optional<ServiceFile> ParseServiceFileName(const std::string& file);

// --- Sockets -------------------------------------------------------------------------

// A nonblocking listening socket at path, made visible only once it listens (bound
// under a temporary name, then renamed). -1 on failure.
VELL_PLATFORM_API int ListenAt(const std::string& directory, const std::string& file);
VELL_PLATFORM_API int ConnectTo(const std::string& path);  // -1 on failure; errno kept
VELL_PLATFORM_API bool PeerIsSameUser(int fd);  // SO_PEERCRED uid equals our effective uid
// Accepts one waiting connection; a peer of another user is closed at once. -1 when
// there is none or it was refused.
VELL_PLATFORM_API int AcceptPeer(int listenFd);
// Writes all of bytes, waiting up to timeoutMs for room. False when the peer is gone.
VELL_PLATFORM_API bool WriteAll(int fd, const std::vector<std::uint8_t>& bytes, int timeoutMs);

VELL_PLATFORM_API bool EqualNoCase(const std::string& a, const std::string& b);

}  // namespace vell::dde
