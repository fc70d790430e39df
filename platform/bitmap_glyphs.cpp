// Glyph outlines carried by bitmaps, read from an outline font with FreeType, for paper to
// draw in the bitmaps' place.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <QPainterPath>
#include <map>
#include <memory>
#include <string>

#include "platform/gdi_internal.h"

namespace vell::platform {
namespace {

// Keeps the library and each opened face until the program ends. Faces are released first, because
// closing the library would destroy them too.
struct FontFaces {
    FT_Library library = nullptr;
    std::map<std::string, FT_Face> faces;  // null: the file could not be read
    ~FontFaces() {
        for (auto& [path, face] : faces)
            if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

// Opens each font file once. A file that fails is remembered as null, so later calls return null
// without trying the disk again.
FT_Face FaceOf(const std::string& path) {
    static FontFaces fonts;
    if (!fonts.library && FT_Init_FreeType(&fonts.library) != 0) return nullptr;
    const auto found = fonts.faces.find(path);
    if (found != fonts.faces.end()) return found->second;
    FT_Face face = nullptr;
    if (FT_New_Face(fonts.library, path.c_str(), 0, &face) != 0) face = nullptr;
    fonts.faces[path] = face;
    return face;
}

// Collects an outline into a path in ems (y up), as FreeType walks it.
struct PathBuilder {
    QPainterPath path;
    double unitsPerEm;
    // Font units become fractions of an em: with 1000 units per em, 500 gives 0.5.
    QPointF At(const FT_Vector* v) const { return QPointF(v->x / unitsPerEm, v->y / unitsPerEm); }
};

PathBuilder& Builder(void* user) {
    return *static_cast<PathBuilder*>(user);
}

// FreeType reports no end of contour, so the start of the next one closes the last; GlyphPath
// closes the final contour itself.
int MoveTo(const FT_Vector* to, void* user) {
    PathBuilder& b = Builder(user);
    b.path.closeSubpath();
    b.path.moveTo(b.At(to));
    return 0;
}
int LineTo(const FT_Vector* to, void* user) {
    Builder(user).path.lineTo(Builder(user).At(to));
    return 0;
}
int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    Builder(user).path.quadTo(Builder(user).At(control), Builder(user).At(to));
    return 0;
}
int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    PathBuilder& b = Builder(user);
    b.path.cubicTo(b.At(c1), b.At(c2), b.At(to));
    return 0;
}

// Fills out only on success. Index 0 is the font's missing-glyph shape, so a name that maps to it
// counts as not found.
bool GlyphPath(FT_Face face, const char* name, QPainterPath* out) {
    if (!name) return false;
    const FT_UInt index = FT_Get_Name_Index(face, const_cast<char*>(name));
    if (index == 0) return false;
    // Without scaling the outline stays in font units, which At expects, and no size need be set
    // on the face.
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) !=
            0 ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return false;
    FT_Outline_Funcs funcs{};
    funcs.move_to = MoveTo;
    funcs.line_to = LineTo;
    funcs.conic_to = ConicTo;
    funcs.cubic_to = CubicTo;
    PathBuilder builder;
    builder.unitsPerEm = face->units_per_EM > 0 ? face->units_per_EM : 1000;
    if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &builder) != 0) return false;
    builder.path.closeSubpath();
    builder.path.setFillRule(
        face->glyph->outline.flags & FT_OUTLINE_EVEN_ODD_FILL ? Qt::OddEvenFill : Qt::WindingFill);
    *out = builder.path;
    return true;
}

}  // namespace
}  // namespace vell::platform

using namespace vell::platform;

// All or nothing: the parts gather in a local path, and one glyph that cannot be read leaves the
// bitmap's earlier glyphs in place.
BOOL SetBitmapGlyphs(HBITMAP bitmap, LPCSTR fontFile, const BITMAPGLYPH* parts, int count) {
    GdiObject* object = FindObject(bitmap);
    if (!object || object->kind != GdiKind::Bitmap || !fontFile || !parts || count <= 0)
        return FALSE;
    FT_Face face = FaceOf(fontFile);
    if (!face) return FALSE;
    QPainterPath all;
    all.setFillRule(Qt::WindingFill);
    for (int i = 0; i < count; ++i) {
        QPainterPath glyph;
        if (!GlyphPath(face, parts[i].glyphName, &glyph)) return FALSE;
        // Scales ems to bitmap units and flips y, since fonts count upwards and images downwards.
        // With yScale 20 and yOffset 30, a point 0.5 em up lands at 30 - 10 = 20.
        const QTransform place(parts[i].xScale, 0, 0, -parts[i].yScale, parts[i].xOffset,
                               parts[i].yOffset);
        all.addPath(place.map(glyph));
    }
    object->glyphs = all;
    return TRUE;
}
