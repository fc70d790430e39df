#include "score_drawing/notation_bitmaps.h"

#include <vector>

#include "notation/tables.h"
#include "platform/gdi.h"
#include "score_drawing/gdi_drawing.h"

namespace vell::score_drawing {

using namespace vell::notation;

namespace {

std::vector<HBITMAP>& Loaded() {
    static std::vector<HBITMAP> bitmaps;
    return bitmaps;
}
bool installed = false;
// Several table entries share a picture (the dot is also the staccato): load each once.
std::vector<std::pair<int, HBITMAP>> byId;

HANDLE LoadById(int id) {
    for (const auto& [known, bitmap] : byId)
        if (known == id) return bitmap;
    const HBITMAP bitmap = LoadBitmap(GetModuleHandle(nullptr), MAKEINTRESOURCE(id));
    byId.emplace_back(id, bitmap);
    if (bitmap) Loaded().push_back(bitmap);
    return bitmap;
}

HANDLE NoBitmap(int) {
    return 0;
}

}  // namespace

void LoadNotationBitmaps() {
    if (installed) return;
    RegisterNotationPictures();
    byId.clear();
    const HDC dc = CreateCompatibleDC(0);
    GdiDrawing measurer(dc);
    InstallNotationBitmaps(LoadById, measurer);
    installed = true;
    DeleteDC(dc);
}

void FreeNotationBitmaps() {
    if (!installed) return;
    const HDC dc = CreateCompatibleDC(0);
    GdiDrawing measurer(dc);
    InstallNotationBitmaps(NoBitmap, measurer);
    DeleteDC(dc);
    for (HBITMAP bitmap : Loaded()) DeleteObject(bitmap);
    Loaded().clear();
    byId.clear();
    installed = false;
}

}  // namespace vell::score_drawing
