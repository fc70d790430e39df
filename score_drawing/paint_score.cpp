#include "score_drawing/paint_score.h"

#include "notation/screen_drawing.h"

namespace vell::score_drawing {

using namespace vell::notation;

GdiDrawing& MeasuringDevice() {
    static const HDC dc = CreateCompatibleDC(0);
    static GdiDrawing device(dc);
    return device;
}

void PaintScore(Score* score, HDC dc, int firstBar, int width, int height, int verticalOffset) {
    GdiDrawing device(dc);
    DeviceInstallation installed(&device);
    SetViewportOrg(dc, 0, -verticalOffset);
    // The window's whole height lies below the offset, so the fill covers what shows.
    DrawScreen(score, &device, firstBar, width, height + verticalOffset);
}

}  // namespace vell::score_drawing
