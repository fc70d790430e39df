// Any bytes imported as a MIDI file must give a score or a refusal: no crash, no hang, no
// leak. A score that comes out must save to a notation file that reads again, and export.
#include "notation/midi_import.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "notation/file.h"
#include "notation/midi_export.h"
#include "platform/testing.h"
#include "platform/user.h"

using namespace vell::notation;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const int fd = memfd_create("smf-import", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    static const bool quiet = [] {
        vell::testing::SetMessageBoxHook(
            [](HWND, const std::string&, const std::string&, UINT) { return IDOK; });
        return true;
    }();
    (void)quiet;
    if (fd < 0 || ftruncate(fd, 0) != 0) std::abort();
    if (size && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) std::abort();

    // The grid comes from the input's length, so every shift gets its turn.
    const QuantizeShifts shifts{static_cast<int>(size % 7), static_cast<int>(size / 7 % 7)};
    std::string title;
    Score* score = ImportMidiFile(path.c_str(), true, &title,
                                  [&shifts](const std::string&, QuantizeShifts* s) {
                                      *s = shifts;
                                      return true;
                                  });
    vell::testing::TakeBeeps();
    if (!score) return 0;
    if (score->staveCount < 1) std::abort();

    // The file form trims a text's leading blanks, so the first reading may differ from
    // the score; from then on the file must stay as it is.
    const std::string text = NotationFileText(score);
    Score* again = ReadScoreFromText(text.data(), text.size());
    if (!again || again->staveCount != score->staveCount) std::abort();
    const std::string settled = NotationFileText(again);
    DestroyScore(again, true);
    Score* third = ReadScoreFromText(settled.data(), settled.size());
    if (!third || NotationFileText(third) != settled) std::abort();
    DestroyScore(third, true);

    static const std::string exported = "/tmp/fuzz-import-" + std::to_string(getpid()) + ".mid";
    if (!ExportScoreToMidi(score, exported.c_str(), "Temporary File")) std::abort();
    DestroyScore(score, true);
    return 0;
}
