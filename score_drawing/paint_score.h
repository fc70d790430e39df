// One screen of a score painted on a platform device context, and the device the notation
// code measures with between paints.
#pragma once

#include "notation/drawing.h"
#include "notation/score.h"
#include "platform/gdi.h"
#include "score_drawing/gdi_drawing.h"

namespace vell::score_drawing {

// Measures widths between paints, so they never depend on whether a paint is running.
GdiDrawing& MeasuringDevice();

// Installs a drawing device for the length of a paint or mouse action; the measuring
// device takes its place again afterwards.
class DeviceInstallation {
public:
    explicit DeviceInstallation(notation::DrawingPrimitives* device) {
        notation::SetCurrentDrawing(device);
    }
    ~DeviceInstallation() { notation::SetCurrentDrawing(&MeasuringDevice()); }
    DeviceInstallation(const DeviceInstallation&) = delete;
    DeviceInstallation& operator=(const DeviceInstallation&) = delete;
};

// Draws one screen of `score` on `dc` as the staff view paints it (without the selection),
// with the canvas scrolled down by `verticalOffset`.
void PaintScore(notation::Score* score, HDC dc, int firstBar, int width, int height,
                int verticalOffset);

}  // namespace vell::score_drawing
