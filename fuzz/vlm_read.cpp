// Any bytes given to the notation reader: it must refuse or read, never crash or hang,
// and what it reads must write back into a file that reads into the same score.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "notation/file.h"

using namespace vell::notation;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Score* score = ReadScoreFromText(reinterpret_cast<const char*>(data), size);
    if (!score) return 0;
    for (int s = 0; s < score->staveCount; ++s) {
        ResetStaveFormatting(score, s);
        FormatStave(score, s, 1);
        FormatStave(score, s, -1);
        for (ListNode* n = score->staves[s]; n; n = NextTopLevel(n)) ItemWidth(ItemAt(n));
    }
    for (ListNode* node = score->bars; node; node = node->next)
        for (int s = 0; s < score->staveCount; ++s)
            if (Bar* bar = BarData(node)->bars[s]) bar->Width();
    // A string's leading blanks are not kept by the format, so a file settles after one
    // save; from then on saving must not change it.
    const std::string first = NotationFileText(score);
    DestroyScore(score, true);
    Score* again = ReadScoreFromText(first.data(), first.size());
    if (!again) std::abort();  // the writer produced a file its reader refuses
    const std::string second = NotationFileText(again);
    DestroyScore(again, true);
    Score* third = ReadScoreFromText(second.data(), second.size());
    if (!third) std::abort();
    const std::string settled = NotationFileText(third);
    DestroyScore(third, true);
    if (settled != second) std::abort();  // saving changed the music
    return 0;
}
