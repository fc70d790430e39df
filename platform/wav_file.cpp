// 16-bit stereo WAV files, saved as every file is.
#include <cerrno>
#include <cmath>
#include <cstring>

#include "platform/file_save.h"
#include "platform/wav_file_internal.h"

namespace vell::audio {

namespace {

// Writes two float channels as an interleaved 16-bit WAV file through the file-save helpers. Open
// starts a save and writes a header with zero sizes, Write appends samples and counts their bytes,
// and Commit rewrites the header with the real sizes before handing the save over. A failure in
// Write is remembered, blocks later writes and is put into words by Commit, so callers can leave
// the error text until then.
constexpr std::uint64_t kHeaderBytes = 44;
// The RIFF sizes are 32 bits: a longer file cannot be described.
constexpr std::uint64_t kMaxDataBytes = 0xFFFFFFFFull - (kHeaderBytes - 8);

// Lowest byte first whatever the machine's own order: 44100 is 0xAC44, stored in four bytes as 44
// AC 00 00.
void PutLe(unsigned char* at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

void FillHeader(unsigned char (&h)[kHeaderBytes], unsigned sampleRate, std::uint32_t dataBytes) {
    std::memcpy(h, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes, so it is the data plus 36.
    PutLe(h + 4, dataBytes + static_cast<std::uint32_t>(kHeaderBytes - 8), 4);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    PutLe(h + 16, 16, 4);              // format chunk size
    PutLe(h + 20, 1, 2);               // PCM
    PutLe(h + 22, 2, 2);               // channels
    PutLe(h + 24, sampleRate, 4);      // frames a second
    PutLe(h + 28, sampleRate * 4, 4);  // bytes a second
    PutLe(h + 32, 4, 2);               // bytes a frame
    PutLe(h + 34, 16, 2);              // bits a sample
    std::memcpy(h + 36, "data", 4);
    PutLe(h + 40, dataBytes, 4);
}

// Full scale is 32767 both ways: 1.0 gives 32767 and -1.0 gives -32767. Louder input is clamped
// before the cast, because converting a float outside the target's range is undefined.
std::int16_t ToSample(float v) {
    const float scaled = std::nearbyint(v * 32767.0f);
    if (!(scaled > -32768.0f)) return -32768;  // NaN too
    if (scaled > 32767.0f) return 32767;
    return static_cast<std::int16_t>(scaled);
}

}  // namespace

bool WavWriter::Open(const std::string& path, unsigned sampleRate, std::string& error) {
    // A save still open from an earlier file is abandoned first, so one writer holds one save at a
    // time.
    Discard();
    save_ = BeginFileSave(path.c_str());
    if (!save_) {
        error = "cannot create a file beside " + path + ": " + std::strerror(errno);
        return false;
    }
    file_ = FileSaveStream(save_);
    path_ = path;
    sampleRate_ = sampleRate;
    dataBytes_ = 0;
    failed_ = tooLong_ = false;
    // The sizes go in once they are known.
    unsigned char header[kHeaderBytes];
    FillHeader(header, sampleRate, 0);
    if (std::fwrite(header, 1, sizeof header, file_) != sizeof header) failed_ = true;
    return !failed_;
}

bool WavWriter::Write(const float* left, const float* right, int frames) {
    if (!file_ || failed_) return false;
    const std::uint64_t bytes = static_cast<std::uint64_t>(frames) * 4;
    // Checked before any sample goes out, so a call that would pass the limit adds nothing. The
    // sum is 64-bit and cannot wrap at 4 GB.
    if (dataBytes_ + bytes > kMaxDataBytes) {
        failed_ = tooLong_ = true;
        failedErrno_ = EFBIG;
        return false;
    }
    std::int16_t block[2 * 256];
    for (int done = 0; done < frames;) {
        // 600 frames go out as 256, 256 and 88, so the stack block stays small for any length.
        const int n = frames - done < 256 ? frames - done : 256;
        for (int i = 0; i < n; ++i) {
            block[2 * i] = ToSample(left[done + i]);
            block[2 * i + 1] = ToSample(right[done + i]);
        }
        if (std::fwrite(block, 4, static_cast<std::size_t>(n), file_) !=
            static_cast<std::size_t>(n)) {
            failed_ = true;
            failedErrno_ = errno;
            return false;
        }
        done += n;
    }
    dataBytes_ += bytes;
    return true;
}

bool WavWriter::Commit(std::string& error) {
    if (!file_) {
        error = "nothing was written";
        return false;
    }
    bool ok = !failed_;
    if (ok) {
        errno = 0;
        unsigned char header[kHeaderBytes];
        FillHeader(header, sampleRate_, static_cast<std::uint32_t>(dataBytes_));
        // The order matters: back to the start, the same 44 bytes overwritten, then a flush so
        // that buffered write errors show before the save is committed.
        ok = std::fseek(file_, 0, SEEK_SET) == 0 &&
             std::fwrite(header, 1, sizeof header, file_) == sizeof header &&
             std::fflush(file_) == 0;
    }
    if (!ok && !failed_) {
        failed_ = true;
        failedErrno_ = errno;
    }
    if (failed_) {
        // The text is built from the saved errno before Discard, whose own calls may change errno.
        error = FailureText();
        Discard();
        return false;
    }
    // The members are cleared before the save is handed over, so a later Discard or Open cannot
    // abandon it again. A second Commit then reports that nothing was written.
    FileSave* save = save_;
    save_ = nullptr;
    file_ = nullptr;
    if (CommitFileSave(save)) return true;
    failed_ = true;
    failedErrno_ = errno;
    error = FailureText();
    return false;
}

std::string WavWriter::FailureText() const {
    return "cannot write " + path_ + ": " +
           (tooLong_ ? std::string("the sound is too long for a WAV file")
                     : std::strerror(failedErrno_));
}

void WavWriter::Discard() {
    AbandonFileSave(save_);
    save_ = nullptr;
    file_ = nullptr;
}

}  // namespace vell::audio
