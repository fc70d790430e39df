// A fake of the drawing primitives that records every call. Bitmap handles are their
// resource ids, so a recorded blit names the picture it drew; its widths are those of the
// program's own pictures.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "notation/drawing.h"
#include "notation/tables.h"
#include "tests/notation/png_size.h"

using namespace vell::notation;

struct RecordedLine {
    int mode, x1, y1, x2, y2;
};
struct RecordedBlit {
    int bitmap, width, height, x, y;
};
struct RecordedText {
    int style, x, y;
    std::string text;
};

// Width and height of the notation picture with this resource id, as the program embeds
// it; 0 x 0 for an id that has none.
inline std::pair<int, int> PictureSize(int resourceId) {
    static std::map<int, std::pair<int, int>> known;
    auto found = known.find(resourceId);
    if (found == known.end())
        found = known
                    .emplace(resourceId,
                             PngSize(std::string(VELL_TEST_DATA) + "/../../score_drawing/bitmaps/" +
                                     std::to_string(resourceId) + ".png"))
                    .first;
    return found->second;
}

class DrawingRecorder : public DrawingPrimitives {
public:
    std::vector<RecordedLine> lines;
    std::vector<std::vector<DrawPoint>> polylines;
    std::vector<RecordedBlit> blits;
    std::vector<RecordedText> texts;
    int fills = 0;

    void Line(int mode, int x1, int y1, int x2, int y2) override {
        lines.push_back({mode, x1, y1, x2, y2});
    }
    void Polyline(int, const DrawPoint* points, int count) override {
        polylines.emplace_back(points, points + count);
    }
    void FillWhite(int, int, int, int) override { ++fills; }
    void Blit(HANDLE bitmap, int, int, int width, int height, int x, int y) override {
        blits.push_back({static_cast<int>(bitmap), width, height, x, y});
    }
    void TextOut(int style, int x, int y, const char* text, int length) override {
        texts.push_back({style, x, y, std::string(text, static_cast<std::size_t>(length))});
    }
    // Fixed metrics: 8 pixels a character, ascent 18.
    int TextAscent(int) override { return 18; }
    int TextExtent(int, const char*, int length) override { return 8 * length; }
    int BitmapWidth(HANDLE bitmap) override { return PictureSize(static_cast<int>(bitmap)).first; }

    void Clear() {
        lines.clear();
        polylines.clear();
        blits.clear();
        texts.clear();
        fills = 0;
    }
    std::vector<RecordedBlit> BlitsOf(int bitmap) const {
        std::vector<RecordedBlit> out;
        for (const RecordedBlit& b : blits)
            if (b.bitmap == bitmap) out.push_back(b);
        return out;
    }
    std::vector<RecordedLine> LinesOf(int mode) const {
        std::vector<RecordedLine> out;
        for (const RecordedLine& l : lines)
            if (l.mode == mode) out.push_back(l);
        return out;
    }
    // Vertical plain lines at x.
    int VerticalLinesAt(int x) const {
        int n = 0;
        for (const RecordedLine& l : lines)
            if (l.x1 == x && l.x2 == x && l.y1 != l.y2) ++n;
        return n;
    }
    bool HasLine(int x1, int y1, int x2, int y2) const {
        for (const RecordedLine& l : lines)
            if (l.x1 == x1 && l.y1 == y1 && l.x2 == x2 && l.y2 == y2) return true;
        return false;
    }
};

// Installs the resource ids themselves as the tables' bitmap handles.
inline void InstallRecordedBitmaps() {
    static DrawingRecorder measurer;
    InstallNotationBitmaps([](int id) { return static_cast<HANDLE>(id); }, measurer);
}
