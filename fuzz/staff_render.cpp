// Any notation file the reader accepts is drawn as the staff view draws it, from the
// start and from a later bar, and every stave, bar, gap and pitch under a grid of points
// is looked up: none of it may crash, hang or walk a freed node.
#include <cstdint>

#include "editor/staff_geometry.h"
#include "notation/file.h"
#include "notation/screen_drawing.h"
#include "platform/gdi.h"
#include "score_drawing/gdi_drawing.h"

using namespace vell::editor;
using namespace vell::notation;
using namespace vell::score_drawing;

namespace {

constexpr int kWidth = 680;
constexpr int kHeight = 540;

void HitTestGrid(Score* score, int firstBar, DrawingPrimitives* device) {
    for (int y = 0; y < kHeight + 200; y += 23) {
        const int stave = StaveAt(score, y);
        if (stave < 0) continue;
        for (int x = 0; x < kWidth; x += 17) {
            const BarHit bar = BarAt(score, x, stave, firstBar, kWidth, device);
            if (bar.bar < 0) continue;
            PitchAt(y, stave, ClefIndexInBar(score, stave, bar.bar));
            PositionAt(score, x, stave, bar.bar);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    Score* score = ReadScoreFromText(reinterpret_cast<const char*>(data), size);
    if (!score) return 0;
    static const HDC dc = CreateCompatibleDC(0);
    static const HBITMAP picture = CreateCompatibleBitmap(dc, kWidth, kHeight);
    static const HGDIOBJ selected = SelectObject(dc, picture);
    (void)selected;
    GdiDrawing device(dc);
    SetCurrentDrawing(&device);
    for (int firstBar : {-1, 1}) {
        if (firstBar >= score->barCount) break;
        DrawScreen(score, &device, firstBar, kWidth, kHeight);
        HitTestGrid(score, firstBar, &device);
    }
    SetCurrentDrawing(nullptr);
    DestroyScore(score, true);
    return 0;
}
