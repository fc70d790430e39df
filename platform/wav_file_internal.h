// Inside the layer: 16-bit stereo WAV files, saved as every file is (platform/file_save.h):
// they take their name only once complete.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct FileSave;

namespace vell::audio {

class WavWriter {
public:
    WavWriter() = default;
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;
    ~WavWriter() { Discard(); }

    // False, with a readable reason, when the file cannot be saved.
    bool Open(const std::string& path, unsigned sampleRate, std::string& error);
    // Converts with clipping; false once anything failed (the file is then discarded).
    bool Write(const float* left, const float* right, int frames);
    // Completes the header and puts the file in place.
    bool Commit(std::string& error);
    // Gives the file up; the name is left as it was.
    void Discard();
    bool IsOpen() const { return file_ != nullptr; }
    // Why writing failed: "cannot write PATH: reason".
    std::string FailureText() const;

private:
    std::FILE* file_ = nullptr;  // the save's stream
    FileSave* save_ = nullptr;
    std::string path_;
    unsigned sampleRate_ = 0;
    std::uint64_t dataBytes_ = 0;
    bool failed_ = false;
    bool tooLong_ = false;
    int failedErrno_ = 0;
};

}  // namespace vell::audio
