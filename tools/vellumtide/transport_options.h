// Options and Ctrl+C handling shared by the play and record commands.
#pragma once

#include <signal.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace vell::tool {

namespace transport {

inline volatile sig_atomic_t interrupted = 0;

inline void OnInterrupt(int) {
    interrupted = 1;
}

// Ctrl+C then only raises a flag, so that the command ends the playback or the
// recording itself and leaves no note sounding.
inline void CatchInterrupt() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

inline bool ParseUnsigned(const std::string& text, unsigned long limit, unsigned& value) {
    if (text.empty() || text[0] == '-' || text[0] == '+') return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long v = std::strtoul(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v > limit) return false;
    value = static_cast<unsigned>(v);
    return true;
}

inline bool ParseNonNegative(const std::string& text, double limit, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !(v >= 0) || v > limit) return false;
    value = v;
    return true;
}

}  // namespace transport

}  // namespace vell::tool
