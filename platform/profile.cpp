// Settings files ("VELL.INI") and the Windows directory that holds them.
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/file_save.h"
#include "platform/kernel.h"
#include "platform/name_keys.h"
#include "platform/paths.h"

namespace {

using vell::platform::DirectoryOf;

using vell::platform::EqualNoCase;

// Reads and writes settings files as lines of text and finds the directory they live in. A read
// resolves the name, splits the file into lines and scans them for the section and key, taking the
// caller's default when something is missing. A write takes a lock on the file's directory, reads
// the file, changes the lines in memory and replaces the whole file before unlocking. Readers take
// no lock, as they rely on that replacement. Lines that a write does not touch, comments among
// them, keep their text and order.
bool MakeDirectories(const std::string& path) {
    std::string partial;
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        // Searching from pos + 1 steps over a leading slash: "/a/b" makes "/a", then "/a/b" when
        // no slash is left and substr takes the whole path.
        pos = path.find('/', pos + 1);
        partial = path.substr(0, pos);
        if (partial.empty()) continue;
        if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat st;
    // EEXIST above also covers a plain file of that name, so the end result is checked to be a
    // directory.
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string HomeDirectory() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/tmp";
}

// Newline is not among the blanks, because ReadProfile has already split the text there.
std::string Trim(const std::string& s) {
    const char* blanks = " \t\r\v\f";
    const std::size_t first = s.find_first_not_of(blanks);
    if (first == std::string::npos) return std::string();
    const std::size_t last = s.find_last_not_of(blanks);
    return s.substr(first, last - first + 1);
}

std::string ResolveFileName(LPCSTR fileName) {
    std::string name = fileName ? fileName : "";
    // A name with a slash anywhere is used as given, so "./a.ini" is relative to the current
    // directory and "a.ini" is in the Windows directory.
    if (name.find('/') != std::string::npos) return name;
    return GetWindowsDirectoryPath() + "/" + name;
}

// The file as lines without their ends; the line end style is kept on rewrite.
struct ProfileText {
    std::vector<std::string> lines;
    bool crlf = false;
};

// Nullopt means the file could not be opened; an empty file gives a profile with no lines. The
// write path depends on the difference.
std::optional<ProfileText> ReadProfile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    ProfileText profile;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
            // One CRLF line is enough to have ReplaceFile end every line that way, so a mixed file
            // comes out uniform.
            profile.crlf = true;
        }
        profile.lines.push_back(std::move(line));
        // After a final newline start equals the size and the loop ends, so "a\nb\n" gives two
        // lines, not a third empty one.
        start = end + 1;
    }
    return profile;
}

// Section header "[name]" → name; nullopt for other lines.
std::optional<std::string> SectionName(const std::string& line) {
    const std::string t = Trim(line);
    if (t.size() < 2 || t.front() != '[') return std::nullopt;
    // The first ']' ends the name and the rest of the line is ignored: "[ Main ] x" gives "Main".
    const std::size_t close = t.find(']');
    if (close == std::string::npos) return std::nullopt;
    return Trim(t.substr(1, close - 1));
}

// "key = value" → (key, value); nullopt for comments and other lines.
std::optional<std::pair<std::string, std::string>> KeyValue(const std::string& line) {
    const std::string t = Trim(line);
    if (t.empty() || t.front() == ';' || t.front() == '[') return std::nullopt;
    // Only the first '=' splits, so "a = b=c" gives the key "a" and the value "b=c".
    const std::size_t eq = t.find('=');
    if (eq == std::string::npos) return std::nullopt;
    return std::make_pair(Trim(t.substr(0, eq)), Trim(t.substr(eq + 1)));
}

// Takes off one matching pair of quotes, which lets a value keep outer blanks through Trim. A lone
// or unmatched quote stays.
std::string Unquote(const std::string& value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// A section that appears twice is searched in both places, and the first matching key in file
// order wins.
std::optional<std::string> LookUp(const ProfileText& profile, const std::string& section,
                                  const std::string& key) {
    bool inSection = false;
    for (const std::string& line : profile.lines) {
        if (auto name = SectionName(line)) {
            inSection = EqualNoCase(*name, section);
            continue;
        }
        if (!inSection) continue;
        if (auto kv = KeyValue(line); kv && EqualNoCase(kv->first, key)) return Unquote(kv->second);
    }
    return std::nullopt;
}

// Where a section's lines are: [header, end) with end the next header or the end.
struct SectionSpan {
    std::size_t header;
    std::size_t end;
};

// Finds the first section of that name only. Since LookUp also reaches that one first, a value
// written there is the one read back.
std::optional<SectionSpan> FindSection(const ProfileText& profile, const std::string& section) {
    for (std::size_t i = 0; i < profile.lines.size(); ++i) {
        auto name = SectionName(profile.lines[i]);
        if (!name || !EqualNoCase(*name, section)) continue;
        std::size_t end = i + 1;
        while (end < profile.lines.size() && !SectionName(profile.lines[end])) ++end;
        return SectionSpan{i, end};
    }
    return std::nullopt;
}

// A null key removes the section with its header, and a null value removes the key. Removing
// something that is not there changes nothing.
void ApplyWrite(ProfileText& profile, const std::string& section, LPCSTR key, LPCSTR value) {
    auto span = FindSection(profile, section);
    if (!key) {
        if (span)
            profile.lines.erase(profile.lines.begin() + static_cast<long>(span->header),
                                profile.lines.begin() + static_cast<long>(span->end));
        return;
    }
    const std::string keyText = key;
    if (!span) {
        if (!value) return;
        // Puts a blank line before the new section unless the file is empty or already ends in
        // one.
        if (!profile.lines.empty() && !Trim(profile.lines.back()).empty())
            profile.lines.emplace_back();
        profile.lines.push_back("[" + section + "]");
        profile.lines.push_back(keyText + "=" + value);
        return;
    }
    for (std::size_t i = span->header + 1; i < span->end; ++i) {
        // The key keeps the spelling it has in the file: writing "size" as 12 over "Size = 10"
        // gives "Size=12". Only the first match is changed.
        auto kv = KeyValue(profile.lines[i]);
        if (!kv || !EqualNoCase(kv->first, keyText)) continue;
        if (value)
            profile.lines[i] = kv->first + "=" + value;
        else
            profile.lines.erase(profile.lines.begin() + static_cast<long>(i));
        return;
    }
    if (!value) return;
    // New keys go after the section's last non-blank line, keeping its spacing.
    std::size_t at = span->end;
    while (at > span->header + 1 && Trim(profile.lines[at - 1]).empty()) --at;
    // For the lines "[A]", "x=1", "", "[B]" the span of A is 0 to 3 and `at` falls back to 2, so
    // the new key goes under "x=1" and the blank line stays before "[B]". The header bound keeps
    // `at` inside a section holding only blanks.
    profile.lines.insert(profile.lines.begin() + static_cast<long>(at), keyText + "=" + value);
}

bool HasLineBreak(const char* s) {
    return s && std::strpbrk(s, "\r\n") != nullptr;
}

// A section, key or value that would change the file's structure is refused.
bool WritableEntry(LPCSTR section, LPCSTR key, LPCSTR value) {
    // SectionName stops at the first ']', so a name containing one could not be read back.
    if (!section || HasLineBreak(section) || std::strchr(section, ']')) return false;
    if (HasLineBreak(key) || HasLineBreak(value)) return false;
    if (key) {
        const std::string k = Trim(key);
        // KeyValue would split such a key early or skip its line altogether. A null key is
        // allowed, as it asks for the section's removal.
        if (k.empty() || k.find('=') != std::string::npos || k.front() == '[' || k.front() == ';')
            return false;
    }
    return true;
}

// Saved as every file is (platform/file_save.h): a reader sees either the old file or
// the new one, never a torn one.
bool ReplaceFile(const std::string& path, const ProfileText& profile) {
    std::string text;
    const char* eol = profile.crlf ? "\r\n" : "\n";
    for (const std::string& line : profile.lines) text += line + eol;
    return SaveFile(path.c_str(), [&text](std::FILE* file) {
        return std::fwrite(text.data(), 1, text.size(), file) == text.size();
    });
}

}  // namespace

std::string GetWindowsDirectoryPath() {
    std::string dir;
    if (const char* home = std::getenv("VELLUMTIDE_HOME"); home && *home)
        dir = home;
    else if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
        dir = std::string(config) + "/vellumtide";
    else
        dir = HomeDirectory() + "/.config/vellumtide";
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    MakeDirectories(dir);
    return dir;
}

UINT GetWindowsDirectory(LPSTR buffer, UINT size) {
    const std::string dir = GetWindowsDirectoryPath();
    // The terminator needs room too: a 20-character path needs 21 bytes, so a size of 20 returns
    // 21. A result below `size` therefore means the path was copied.
    if (!buffer || dir.size() + 1 > size) {
        if (buffer && size > 0) buffer[0] = '\0';  // never a cut path, never stale bytes
        return static_cast<UINT>(dir.size() + 1);
    }
    std::memcpy(buffer, dir.c_str(), dir.size() + 1);
    return static_cast<UINT>(dir.size());
}

std::string GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue,
                                    LPCSTR fileName) {
    const std::string fallback = defaultValue ? Trim(defaultValue) : std::string();
    if (!section || !key) return fallback;
    const auto profile = ReadProfile(ResolveFileName(fileName));
    if (!profile) return fallback;
    // A key that is present with an empty value returns the empty string, not the default.
    return LookUp(*profile, section, key).value_or(fallback);
}

int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, int size,
                            LPCSTR fileName) {
    if (!buffer || size <= 0) return 0;
    const std::string value = GetPrivateProfileString(section, key, defaultValue, fileName);
    // Cuts the value to leave room for the terminator: "abcdef" with size 5 stores "abcd" and
    // returns 4.
    const std::size_t n = std::min(value.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName) {
    if (!section || !key) return static_cast<UINT>(defaultValue);
    const auto profile = ReadProfile(ResolveFileName(fileName));
    if (!profile) return static_cast<UINT>(defaultValue);
    const auto value = LookUp(*profile, section, key);
    if (!value) return static_cast<UINT>(defaultValue);
    unsigned long result = 0;
    for (char c : *value) {
        // Stops at the first character that is not a digit: "12px" gives 12, and a value with no
        // leading digit gives 0, not the default.
        if (c < '0' || c > '9') break;
        result = result * 10 + static_cast<unsigned long>(c - '0');
        // Tested after each digit, so a long number is held at UINT_MAX before a 64-bit sum could
        // wrap.
        if (result > UINT_MAX) return UINT_MAX;
    }
    return static_cast<UINT>(result);
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
    // Reads accept a null file name, but a write needs a real one.
    if (!fileName || !*fileName || !WritableEntry(section, key, value)) return FALSE;
    std::string path = ResolveFileName(fileName);
    // Resolving first also means that writers reaching the file through different links lock the
    // same directory. realpath fails for a file that does not exist yet, and the path is then used
    // as it is.
    if (char* real = realpath(path.c_str(), nullptr)) {  // write through a link, not over it
        path = real;
        std::free(real);
    }
    const int dirFd = open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return FALSE;
    // The lock is on the directory because the file itself is replaced by each write.
    while (flock(dirFd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            close(dirFd);
            return FALSE;
        }
    }
    // An existing file that cannot be read is never replaced by a near-empty one.
    struct stat st;
    // Reading has to wait until the lock is held. Two programs writing different keys would
    // otherwise start from the same old text, and the later replacement would lose the earlier
    // key.
    const bool exists = stat(path.c_str(), &st) == 0;
    std::optional<ProfileText> current =
        exists && S_ISREG(st.st_mode) ? ReadProfile(path) : std::nullopt;
    if (exists && !current) {
        flock(dirFd, LOCK_UN);
        close(dirFd);
        return FALSE;
    }
    ProfileText profile = current.value_or(ProfileText{});
    // Section and key are trimmed because the parser trims what it reads. The temporary behind
    // c_str() lives until the whole call has ended.
    ApplyWrite(profile, Trim(section), key ? Trim(key).c_str() : nullptr, value);
    const bool ok = ReplaceFile(path, profile);
    // Released only after the replacement, so the next writer reads the finished file.
    flock(dirFd, LOCK_UN);
    close(dirFd);
    return ok ? TRUE : FALSE;
}
