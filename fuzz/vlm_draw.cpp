// Any score the notation reader accepts must draw without a crash, a hang or undefined
// behaviour, from the start, from its first bars and at narrow windows.
#include <cstdint>

#include "notation/file.h"
#include "notation/screen_drawing.h"
#include "notation/tables.h"

using namespace vell::notation;

namespace {

class NullDrawing : public DrawingPrimitives {
public:
    void Line(int, int, int, int, int) override {}
    void Polyline(int, const DrawPoint*, int) override {}
    void FillWhite(int, int, int, int) override {}
    void Blit(HANDLE, int, int, int, int, int, int) override {}
    void TextOut(int, int, int, const char*, int) override {}
    int TextAscent(int) override { return 18; }
    int TextExtent(int, const char*, int length) override { return 8 * length; }
    int BitmapWidth(HANDLE) override { return 10; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static NullDrawing device;
    static const bool installed = [] {
        InstallNotationBitmaps([](int id) { return static_cast<HANDLE>(id); }, device);
        return true;
    }();
    (void)installed;
    SetCurrentDrawing(&device);
    Score* score = ReadScoreFromText(reinterpret_cast<const char*>(data), size);
    if (!score) return 0;
    DrawScreen(score, &device, -1, 680, 540);
    for (int first = 0; first < 4 && first < score->barCount; ++first)
        DrawScreen(score, &device, first, first % 2 ? 60 : 2000, 540);
    DestroyScore(score, true);
    return 0;
}
