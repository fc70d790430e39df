// Inside the layer: 16-bit stereo WAV files, written to a temporary beside their name and
// renamed into place only once complete.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace vell::audio {

class WavWriter {
public:
    WavWriter() = default;
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;
    ~WavWriter() { Discard(); }

    // False, with a readable reason, when the temporary cannot be made.
    bool Open(const std::string& path, unsigned sampleRate, std::string& error);
    // Converts with clipping; false once anything failed (the file is then discarded).
    bool Write(const float* left, const float* right, int frames);
    // Completes the header and renames the temporary over the name.
    bool Commit(std::string& error);
    // Removes the temporary; the name is left as it was.
    void Discard();
    bool IsOpen() const { return file_ != nullptr; }
    // Why writing failed: "cannot write PATH: reason".
    std::string FailureText() const;

private:
    std::FILE* file_ = nullptr;
    std::string path_;
    std::string temporary_;
    unsigned sampleRate_ = 0;
    std::uint64_t dataBytes_ = 0;
    bool failed_ = false;
    bool tooLong_ = false;
    int failedErrno_ = 0;
};

}  // namespace vell::audio
