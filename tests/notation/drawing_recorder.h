// A fake of the drawing primitives that records every call. Bitmap handles are their
// resource ids, so a recorded blit names the picture it drew.
#pragma once

#include <string>
#include <vector>

#include "notation/drawing.h"
#include "notation/tables.h"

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

constexpr int RECORDED_REST_WIDTH = 10;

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
    int BitmapWidth(HANDLE) override { return RECORDED_REST_WIDTH; }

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
