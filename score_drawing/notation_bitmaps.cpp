/*
 * Loads the notation pictures into the item tables and gives each the font glyphs it was drawn
 * from. InstallNotationBitmaps takes LoadById to fill the tables and NoBitmap to empty them. The
 * installed flag pairs LoadNotationBitmaps with FreeNotationBitmaps: a second call of either does
 * nothing until the other has run.
 */
#include "score_drawing/notation_bitmaps.h"

#include <filesystem>
#include <vector>

#include "notation/tables.h"
#include "platform/gdi.h"
#include "score_drawing/gdi_drawing.h"
#include "score_drawing/notation_outlines.h"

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

bool outlinesGiven = false;

// Gives a picture the glyphs it was made from, so paper draws them in its place.
bool GiveOutline(int id, HBITMAP bitmap, const std::string& font) {
    std::vector<BITMAPGLYPH> parts;
    for (int i = 0; i < NOTATION_OUTLINE_PART_COUNT; ++i) {
        const NotationOutlinePart& part = NOTATION_OUTLINE_PARTS[i];
        if (part.id == id)
            parts.push_back(
                BITMAPGLYPH{part.glyph, part.xScale, part.xOffset, part.yScale, part.yOffset});
    }
    // A picture without entries in the outline table counts as success, so it does not turn
    // outlinesGiven off.
    if (parts.empty()) return true;
    return SetBitmapGlyphs(bitmap, font.c_str(), parts.data(), static_cast<int>(parts.size()));
}

HANDLE LoadById(int id) {
    for (const auto& [known, bitmap] : byId)
        if (known == id) return bitmap;
    const HBITMAP bitmap = LoadBitmap(GetModuleHandle(nullptr), MAKEINTRESOURCE(id));
    // A failed load is remembered too, as null, so the same id is not tried again before the next
    // LoadNotationBitmaps.
    byId.emplace_back(id, bitmap);
    if (bitmap) {
        Loaded().push_back(bitmap);
        static const std::string font = NotationFontFile();
        if (font.empty() || !GiveOutline(id, bitmap, font)) outlinesGiven = false;
    }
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
    // Starts true because LoadById only ever clears it: one picture whose glyphs could not be
    // given decides the answer for the whole set.
    outlinesGiven = true;
    const HDC dc = CreateCompatibleDC(0);
    GdiDrawing measurer(dc);
    InstallNotationBitmaps(LoadById, measurer);
    installed = true;
    DeleteDC(dc);
}

bool NotationOutlinesLoaded() {
    return installed && outlinesGiven;
}

std::string NotationFontFile() {
    // Debian puts LilyPond's fonts under its version: any version will do.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/share/lilypond", error)) {
        const std::filesystem::path font = entry.path() / "fonts/otf/emmentaler-20.otf";
        if (std::filesystem::is_regular_file(font, error)) return font.string();
    }
    return {};
}

void FreeNotationBitmaps() {
    if (!installed) return;
    const HDC dc = CreateCompatibleDC(0);
    GdiDrawing measurer(dc);
    // The tables must let go of the handles before the loop below deletes them, or they would
    // still name deleted bitmaps.
    InstallNotationBitmaps(NoBitmap, measurer);
    DeleteDC(dc);
    for (HBITMAP bitmap : Loaded()) DeleteObject(bitmap);
    Loaded().clear();
    byId.clear();
    installed = false;
}

}  // namespace vell::score_drawing
