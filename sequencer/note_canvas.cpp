/*
 * Paints a piano roll in one of its styles and turns mouse input over it into edits. A paint draws
 * the lasting picture first, then inverts the play cursor, the time selection and the pending note
 * on top; between paints those three are moved by inverting them again at their recorded places. A
 * button press chooses a drag mode from the pointer's place and the view's tool, later moves act
 * by that mode, and the release finishes it. Coordinates go through a RollScale built afresh from
 * the current state, while edits, sound and scrolling are handed to the PianoRoll.
 */
#include "sequencer/note_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/user.h"
#include "sequencer/patch_map.h"
#include "sequencer/patch_set.h"
#include "sequencer/piano_roll.h"
#include "sequencer/sequencer_app.h"
#include "sequencer/sequencer_frame.h"
#include "sequencer/track_dialogs.h"

namespace vell::sequencer {

using namespace vell::winlib;
namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kLightGrey = RGB(192, 192, 192);
constexpr COLORREF kGrey = RGB(128, 128, 128);
// The ways a figure is inverted.
constexpr int kInvertLine = 0;
constexpr int kInvertPattern = 1;
// Invert has no case label for this kind; its default branch handles it.
constexpr int kInvertBox = 2;
// Pitch classes of the black keys: lighter bars in the staff style.
constexpr bool kBlackKey[12] = {false, true,  false, true,  false, false,
                                true,  false, true,  false, true,  false};

void Line(HDC dc, int x1, int y1, int x2, int y2) {
    MoveTo(dc, x1, y1);
    LineTo(dc, x2, y2);
}

// The brush lives for this one call. FillRect takes it as an argument, so it is never selected
// into dc and can be deleted at once.
void Fill(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
    const RECT r{left, top, right, bottom};
    const HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// The bitmap's size, 0 x 0 for none.
SIZE BitmapSize(HBITMAP bitmap) {
    // GetObject returns 0 when it fails, which counts here as having no bitmap. Callers can
    // therefore take a width without testing the handle first.
    BITMAP info{};
    if (!bitmap || !GetObject(bitmap, sizeof info, &info)) return {0, 0};
    return {info.bmWidth, info.bmHeight};
}

}  // namespace

// Two hidden figures are equal whatever their rectangles hold, so a stale rectangle never causes a
// pointless redraw.
bool NoteCanvas::Figure::operator==(const Figure& other) const {
    if (shown != other.shown) return false;
    return !shown || (rect.left == other.rect.left && rect.top == other.rect.top &&
                      rect.right == other.rect.right && rect.bottom == other.rect.bottom);
}

NoteCanvas::NoteCanvas(PianoRoll* owner) : Canvas(owner, nullptr), roll(owner) {
    // The strip is as wide as the octave bitmap, or 0 if that cannot be loaded. DrawPicture sets
    // the width again at each paint because it depends on the style.
    keyboardWidth = static_cast<int>(BitmapSize(Resource(BITMAP_OCTAVE)).cx);
    // Without the pattern the brush stays 0, and Invert falls back to a plain inversion for the
    // selection.
    if (const HBITMAP pattern = Resource(BITMAP_SELECTION_PATTERN))
        selectionBrush_ = CreatePatternBrush(pattern);
}

NoteCanvas::~NoteCanvas() {
    // The canvas owns its timer, the pattern brush and each cached bitmap, so they are released
    // here.
    if (autoScrolling && handle) KillTimer(handle, ROLL_AUTO_SCROLL_TIMER);
    if (selectionBrush_) DeleteObject(selectionBrush_);
    for (const auto& [id, bitmap] : bitmaps_)
        if (bitmap) DeleteObject(bitmap);
    // The owner's pointer is cleared only while it still names this canvas, so a different canvas
    // stored there is left alone. roll is null once WM_DESTROY has been handled.
    if (roll && roll->canvas == this) roll->canvas = nullptr;
}

// Loads a bitmap on first request and keeps the handle until the destructor. A failed load is
// stored too, as null, so it is not tried again; callers must cope with null. They must not delete
// the handle they get.
HBITMAP NoteCanvas::Resource(int id) {
    const auto found = bitmaps_.find(id);
    if (found != bitmaps_.end()) return found->second;
    return bitmaps_[id] = LoadBitmap(ProgramInstance(), MAKEINTRESOURCE(id));
}

// ---- scales -------------------------------------------------------------------------

RollScale NoteCanvas::Scale() const {
    // The result is a snapshot. After a scroll or a change of zoom, style or offset it is out of
    // date and has to be fetched again.
    RollScale scale;
    if (roll) {
        // At least 1, because ShowPointer divides by the division.
        scale.division = std::max(1, roll->Division());
        scale.firstBar = roll->firstBar;
    }
    scale.zoom = zoom;
    scale.keyboardWidth = keyboardWidth;
    scale.verticalOffset = verticalOffset;
    scale.noteTop = noteTop;
    return scale;
}

// The clefs belong to the start of the piece, so they scroll away with bar 0 unless the
// stickyClefs setting holds them in view.
bool NoteCanvas::ClefsShown() const {
    const SequencerApp* app = roll ? roll->App() : nullptr;
    return (roll && roll->firstBar == 0) || (app && app->settings.stickyClefs);
}

double NoteCanvas::TimeOrigin() const {
    if (!roll || roll->Style() != RollStyle::Staff) return keyboardWidth;
    // The clef room grows with the zoom, whereas the keyboard strip of the other styles keeps its
    // width.
    return ClefsShown() ? ROLL_STAFF_CLEF_WIDTH * Scale().Factor() : 0;
}

int NoteCanvas::PointerPitch(int y) const {
    // The staff style maps the pointer as the keyboard does.
    if (roll && roll->Style() == RollStyle::Named) return NamedPointerPitch(Scale(), y);
    return KeyboardPointerPitch(Scale(), y);
}

// ---- the picture --------------------------------------------------------------------

void NoteCanvas::Redraw() {
    // While this flag is set, ShowInvertedFigures and Highlight draw nothing, since the coming
    // paint shows the newest state anyway. OnPaint clears it.
    repaintPending_ = true;
    // FALSE leaves out the background erase: DrawPicture fills the whole area white itself, and
    // erasing first would only add flicker.
    if (handle) InvalidateRect(handle, nullptr, FALSE);
}

void NoteCanvas::OnPaint(PAINTSTRUCT&) {
    repaintPending_ = false;
    DrawPicture(paintDC);
}

// Draws from back to front: white ground, frame lines, staff or keyboard, notes, extent markers,
// and last the inverted figures. Inversion depends on the pixels beneath it, so nothing may be
// drawn over the figures afterwards.
void NoteCanvas::DrawPicture(HDC dc) {
    if (!roll) return;
    const RollStyle style = roll->Style();
    // A patch map changed under the view changes its style: the scale follows.
    roll->FollowStyle();
    // This must be settled before Scale() is called, because the scale copies the width and
    // TimeOrigin uses it too.
    keyboardWidth = style == RollStyle::Named
                        ? ROLL_NAMED_STRIP
                        : static_cast<int>(BitmapSize(Resource(BITMAP_OCTAVE)).cx);
    const RollScale scale = Scale();
    Fill(dc, 0, 0, width, height, kWhite);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    // The two lines frame the note area from outside. Its clip runs from noteTop up to but not
    // including NoteBottom(), so notes cannot overwrite them.
    Line(dc, 0, NoteBottom(), width, NoteBottom());
    Line(dc, 0, noteTop - 1, width, noteTop - 1);
    if (style == RollStyle::Staff)
        DrawStaffStyle(dc, scale);
    else
        DrawKeyboardStyle(dc, scale, style);
    DrawNotes(dc, scale, style);
    DrawExtentMarkers(dc, scale);
    if (roll->toolbar) roll->toolbar->RedrawStatus();
    // The white fill has wiped the earlier inversions from the painted area, so the figures are
    // recorded anew rather than undone. The records must match what InvertAll draws, because the
    // next change erases by them.
    cursorShown_ = CursorFigure();
    selectionShown_ = SelectionFigure();
    pendingShown_ = PendingFigure();
    InvertAll(dc);
}

// Draws a cached bitmap with its top left at x, y and each side scaled by its own factor. A bitmap
// that could not be loaded draws nothing.
void NoteCanvas::BlitResource(HDC dc, int resource, int x, int y, double xFactor, double yFactor) {
    const HBITMAP bitmap = Resource(resource);
    const SIZE size = BitmapSize(bitmap);
    if (!bitmap) return;
    const HDC memory = CreateCompatibleDC(dc);
    const HGDIOBJ old = SelectObject(memory, bitmap);
    StretchBlt(dc, x, y, static_cast<int>(size.cx * xFactor), static_cast<int>(size.cy * yFactor),
               memory, 0, 0, size.cx, size.cy, SRCCOPY);
    // The bitmap is taken out of the memory DC before that is deleted. It stays in the cache, and
    // GDI lets a bitmap be selected into only one DC at a time.
    SelectObject(memory, old);
    DeleteDC(memory);
}

void NoteCanvas::DrawStaffStyle(HDC dc, const RollScale& scale) {
    const double r = scale.Factor();
    const int saved = SaveDC(dc);
    // Scrolled staves can reach beyond the note area; the clip keeps them off the ruler and the
    // velocity strip.
    IntersectClipRect(dc, 0, noteTop, width, NoteBottom());
    for (int top : {ROLL_TREBLE_TOP, ROLL_BASS_TOP})
        for (int line = 0; line < 5; ++line) {
            const int y = scale.ScreenY(top + line * ROLL_STAFF_SPACING);
            Line(dc, 0, y, width, y);
        }
    // Without clefs tick 0 of the first shown bar lies at x 0, so the first bar line is drawn
    // there.
    double first = 0;
    if (ClefsShown()) {
        BlitResource(dc, BITMAP_TREBLE_CLEF, 0, scale.ScreenY(ROLL_TREBLE_CLEF_Y), r, r);
        BlitResource(dc, BITMAP_BASS_CLEF, 0, scale.ScreenY(ROLL_BASS_CLEF_Y), r, r);
        // With clefs the bar line at the edge of the clef room is left out, and the first one
        // stands a bar further right.
        first = (ROLL_STAFF_CLEF_WIDTH + ROLL_BAR_PIXELS) * r;
    }
    // x stays a double and is truncated only for drawing, so rounding errors do not add up from
    // bar to bar.
    for (double x = first; x < width; x += scale.BarPixels()) {
        const int bx = static_cast<int>(x);
        // A bar line spans from the first to the fifth line of each staff, four spacings. The
        // extra 1 is needed because LineTo does not draw its end point.
        for (int top : {ROLL_TREBLE_TOP, ROLL_BASS_TOP})
            Line(dc, bx, scale.ScreenY(top), bx, scale.ScreenY(top + 4 * ROLL_STAFF_SPACING) + 1);
    }
    RestoreDC(dc, saved);
}

void NoteCanvas::DrawKeyboardStyle(HDC dc, const RollScale& scale, RollStyle style) {
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, 0, noteTop, width, NoteBottom());
    DrawKeyboardStrip(dc, scale, style);
    if (style == RollStyle::Named) {
        // The lines are 144 unscaled units apart and start above the content, at -24, 120, 264 and
        // so on, until the content's height is reached.
        for (int y = -24; y < ContentHeight(style); y += 144) {
            const int sy = scale.ScreenY(y);
            Line(dc, keyboardWidth, sy, width, sy);
        }
    } else {
        for (int octave = 0; octave < ROLL_OCTAVES; ++octave) {
            // This is the lower edge of the octave, one pixel above where the next lower one
            // begins. Octave 10, for example, has its top at ROLL_OCTAVE_TOP and its line one
            // octave height further down, less a pixel.
            const int sy = scale.ScreenY(ROLL_OCTAVE_TOP + (11 - octave) * ROLL_OCTAVE_HEIGHT) - 1;
            Line(dc, keyboardWidth, sy, width, sy);
        }
    }
    // The clip has to go before the bar lines are drawn, since they start at the top of the ruler
    // and run on below the note area.
    RestoreDC(dc, saved);
    // Bar lines reach through the velocity strip, down to 64 below the last octave.
    const int bottom = std::min<int>(height, scale.ScreenY(ContentHeight(style)) + 64);
    for (double x = keyboardWidth; x < width; x += scale.BarPixels()) {
        const int bx = static_cast<int>(x);
        Line(dc, bx, 0, bx, bottom);
    }
}

void NoteCanvas::DrawKeyboardStrip(HDC dc, const RollScale& scale, RollStyle style) {
    if (style == RollStyle::Named) {
        const HBITMAP names = roll->NamesBitmap();
        // Without the bitmap neither the names nor the marked row are drawn.
        if (!names) return;
        const HDC memory = CreateCompatibleDC(dc);
        const HGDIOBJ old = SelectObject(memory, names);
        const int content = ContentHeight(style);
        // Only the height follows the zoom. The width is fixed, as keyboardWidth is in this style.
        StretchBlt(dc, 0, scale.ScreenY(0), ROLL_NAMED_STRIP,
                   static_cast<int>(content * scale.Factor()), memory, 0, 0, ROLL_NAMED_STRIP,
                   content, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
        // The marked row is painted over the finished strip, so the names bitmap itself never
        // holds a highlight.
        if (highlight >= 0) DrawNameRow(dc, scale, highlight, true);
        return;
    }
    // Only the octave holding the highlight gets a marked pitch. Pitch 61 is in octave 5, as 61 /
    // 12 is 5, so the others are passed -1.
    for (int octave = 0; octave < ROLL_OCTAVES; ++octave)
        DrawOctave(dc, scale, octave, highlight >= 0 && highlight / 12 == octave ? highlight : -1);
}

// Octaves are stacked with the highest on top: octave 10 starts at ROLL_OCTAVE_TOP and each lower
// one a height further down. A marked octave uses one of twelve bitmaps with consecutive ids,
// chosen by pitch class, so pitch 61 takes the first id plus 1.
void NoteCanvas::DrawOctave(HDC dc, const RollScale& scale, int octave, int marked) {
    const int y = scale.ScreenY(ROLL_OCTAVE_TOP + (10 - octave) * ROLL_OCTAVE_HEIGHT);
    // As wide as the strip; only the height follows the zoom.
    BlitResource(dc, marked >= 0 ? BITMAP_MARKED_OCTAVE + marked % 12 : BITMAP_OCTAVE, 0, y, 1.0,
                 scale.Factor());
}

void NoteCanvas::DrawNameRow(HDC dc, const RollScale& scale, int pitch, bool marked) {
    const HBITMAP names = roll->NamesBitmap();
    if (!names) return;
    // The row is made at its own size and stretched as the strip is.
    const HDC memory = CreateCompatibleDC(dc);
    // Made compatible with dc and not with the memory DC, which starts out with a one-pixel
    // monochrome bitmap and would give a row without colours.
    const HBITMAP row = CreateCompatibleBitmap(dc, ROLL_NAMED_STRIP, ROLL_NAMED_ROW);
    const HGDIOBJ old = SelectObject(memory, row);
    Fill(memory, 0, 0, ROLL_NAMED_STRIP, ROLL_NAMED_ROW, marked ? kLightGrey : kWhite);
    const SequencerApp* app = roll->App();
    if (app && app->smallFont) SelectObject(memory, app->smallFont);
    SetBkMode(memory, TRANSPARENT);
    const std::string name = NameOrNumber(ThePatchMap(), roll->channel, pitch);
    TextOut(memory, 2, 0, name.c_str(), static_cast<int>(name.size()));
    SelectObject(memory, GetStockObject(BLACK_PEN));
    Line(memory, 0, ROLL_NAMED_ROW - 1, ROLL_NAMED_STRIP, ROLL_NAMED_ROW - 1);
    // Pitch 127 is the top row, and each lower pitch lies one row further down.
    const int top = ROLL_NAMED_ROW * (127 - pitch);
    // The lower edge is computed as the top of the next row rather than from a scaled height, so
    // neighbouring rows meet without gaps from rounding.
    const int y0 = scale.ScreenY(top), y1 = scale.ScreenY(top + ROLL_NAMED_ROW);
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, 0, noteTop, ROLL_NAMED_STRIP, NoteBottom());
    StretchBlt(dc, 0, y0, ROLL_NAMED_STRIP, y1 - y0, memory, 0, 0, ROLL_NAMED_STRIP, ROLL_NAMED_ROW,
               SRCCOPY);
    RestoreDC(dc, saved);
    // GDI does not delete a bitmap that is still selected into a DC, so the row is exchanged for
    // the old one first.
    SelectObject(memory, old);
    DeleteObject(row);
    DeleteDC(memory);
}

// Goes over the visible notes twice, once for the bars and once for the velocity stems, because
// each pass needs its own clip. Both use the same origin, so a stem stands under the start of its
// bar.
void NoteCanvas::DrawNotes(HDC dc, const RollScale& scale, RollStyle style) {
    const TrackIndex& index = roll->Index();
    const SequencerApp* app = roll->App();
    const double origin = TimeOrigin();
    const double p = scale.PixelsPerTick();
    const int barHeight = static_cast<int>(NoteBarHeight(style) * scale.Factor());
    const int left = static_cast<int>(origin);
    const std::int64_t from = scale.FirstTick();
    const std::int64_t to = scale.VisibleEnd(width);
    // The brushes are made anew for each call and deleted at the end. Without an app to supply the
    // ramp colours they are grey.
    HBRUSH ramp[16] = {};
    for (int i = 0; i < 16; ++i)
        ramp[i] = CreateSolidBrush(app ? app->colourRamp[static_cast<std::size_t>(i)] : kGrey);
    const HBRUSH staffBrushes[2] = {CreateSolidBrush(kGrey), CreateSolidBrush(kLightGrey)};
    const HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    // The staff style colours by key and the other styles by velocity. On the staff pitch 61 has
    // pitch class 1, a black key, and so takes the light grey brush.
    const auto fillOf = [&](const MidiEvent* e) {
        const int pitch = e->data1 & 0x7F;
        return style == RollStyle::Staff ? staffBrushes[kBlackKey[pitch % 12] ? 1 : 0]
                                         : ramp[RampIndex(e->data2)];
    };
    SelectObject(dc, GetStockObject(BLACK_PEN));
    // The bars in the note area, then their velocity stems in the strip below.
    int saved = SaveDC(dc);
    IntersectClipRect(dc, left, noteTop, width, NoteBottom());
    index.ForEachNote(from, to, [&](std::size_t i) {
        const MidiEvent* e = TrackIndex::EventOf(index.At(i));
        const int x0 = scale.TickX(e->time, origin);
        // Even the shortest note, or one of no duration, gets two pixels so that it can still be
        // seen.
        const int w = std::max(2, static_cast<int>(e->duration * p));
        const int y0 = scale.ScreenY(PitchY(style, e->data1 & 0x7F));
        // A white margin of one pixel is cleared around each bar, which keeps touching or
        // overlapping notes apart. A note visited later cuts into the ones before it.
        const RECT clear{x0 - 1, y0 - 1, x0 + w + 1, y0 + barHeight + 1};
        FillRect(dc, &clear, white);
        SelectObject(dc, fillOf(e));
        Rectangle(dc, x0, y0, x0 + w, y0 + barHeight);
    });
    RestoreDC(dc, saved);
    saved = SaveDC(dc);
    // Starts one pixel below NoteBottom(), so the stems leave the dividing line alone.
    IntersectClipRect(dc, left, NoteBottom() + 1, width, height);
    index.ForEachNote(from, to, [&](std::size_t i) {
        const MidiEvent* e = TrackIndex::EventOf(index.At(i));
        const int x0 = scale.TickX(e->time, origin);
        SelectObject(dc, fillOf(e));
        // Stems are four pixels wide and stand on the window's bottom edge, half as many pixels
        // high as the velocity: 100 gives 50, and 127 gives 63.
        Rectangle(dc, x0, height - e->data2 / 2, x0 + 4, height);
    });
    RestoreDC(dc, saved);
    // A stock brush is selected so that none of the brushes deleted next can still be in use by
    // dc.
    SelectObject(dc, white);
    for (HBRUSH b : ramp) DeleteObject(b);
    for (HBRUSH b : staffBrushes) DeleteObject(b);
}

void NoteCanvas::DrawMarker(HDC dc, int resource, int x) {
    BlitResource(dc, resource, x, 0, 1.0, 1.0);
}

void NoteCanvas::DrawExtentMarkers(HDC dc, const RollScale& scale) {
    const SequencerFrame* frame = roll->Frame();
    if (!frame) return;
    const std::int64_t from = scale.FirstTick(), to = scale.VisibleEnd(width);
    const double origin = TimeOrigin();
    if (frame->playStart >= from && frame->playStart < to) {
        // The start marker is moved left by its own width, so its right edge meets the tick. The
        // end marker begins at its tick, and the two thus enclose the range.
        const int w = static_cast<int>(BitmapSize(Resource(BITMAP_EXTENT_START)).cx);
        DrawMarker(dc, BITMAP_EXTENT_START, scale.TickX(frame->playStart, origin) - w);
    }
    if (frame->playStop >= from && frame->playStop < to)
        DrawMarker(dc, BITMAP_EXTENT_END, scale.TickX(frame->playStop, origin));
}

// ---- what is drawn by inversion ----------------------------------------------------

NoteCanvas::Figure NoteCanvas::CursorFigure() const {
    Figure f;
    if (!playing || !roll) return f;
    const int x = Scale().TickX(cursorTick, TimeOrigin());
    // A cursor left of the time origin would run through the keyboard strip or the clefs, so it is
    // hidden there as well as past the right edge.
    if (x < static_cast<int>(TimeOrigin()) || x >= width) return f;
    f.shown = true;
    f.rect = {x, 0, x + 1, NoteBottom()};
    return f;
}

// The two ends may be in either order, since a drag to the left puts selectionEnd before
// selectionStart. The figure covers the full height, ruler and velocity strip included, and is cut
// to the part right of the time origin.
NoteCanvas::Figure NoteCanvas::SelectionFigure() const {
    Figure f;
    if (!roll || !(selecting || shown) || selectionStart < 0 || selectionEnd < 0) return f;
    const RollScale scale = Scale();
    const double origin = TimeOrigin();
    const int left = static_cast<int>(origin);
    const std::int32_t a = std::min(selectionStart, selectionEnd);
    const std::int32_t b = std::max(selectionStart, selectionEnd);
    int x0 = std::max(left, scale.TickX(a, origin));
    // An empty selection shows as a line one pixel wide, marking a point in time.
    int x1 = a == b ? x0 + 1 : std::min<int>(width, scale.TickX(b, origin));
    // x0 has already been moved up to the left edge, so without this test a point scrolled out of
    // view would appear there.
    if (a == b && scale.TickX(a, origin) < left) return f;
    if (x1 <= x0) return f;
    f.shown = true;
    f.rect = {x0, 0, x1, height};
    return f;
}

// Uses the same position, height and least width as DrawNotes, so the box lies where the finished
// bar will. It is also cut to the note area, because the inversion runs without a clip.
NoteCanvas::Figure NoteCanvas::PendingFigure() const {
    Figure f;
    if (!pending || !roll) return f;
    const RollScale scale = Scale();
    const RollStyle style = roll->Style();
    const double origin = TimeOrigin();
    const int x0 = scale.TickX(pendingStart, origin);
    const int w = std::max(2, static_cast<int>(pendingLength * scale.PixelsPerTick()));
    const int y0 = scale.ScreenY(PitchY(style, pendingPitch));
    const int h = static_cast<int>(NoteBarHeight(style) * scale.Factor());
    const int left = static_cast<int>(origin);
    RECT r{std::max(left, x0), std::max(noteTop, y0), std::min<int>(width, x0 + w),
           std::min(NoteBottom(), y0 + h)};
    if (r.right <= r.left || r.bottom <= r.top) return f;
    f.shown = true;
    f.rect = r;
    return f;
}

// Each kind inverts the pixels under the rectangle, so the same call made twice restores them.
// Drawing and erasing are therefore one operation, provided the rectangle and kind are the same
// both times.
void NoteCanvas::Invert(HDC dc, const Figure& figure, int kind) {
    if (!figure.shown) return;
    const RECT& r = figure.rect;
    switch (kind) {
        case kInvertLine:
            PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, DSTINVERT);
            break;
        case kInvertPattern: {
            const HGDIOBJ old = SelectObject(dc, selectionBrush_);
            PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   selectionBrush_ ? PATINVERT : DSTINVERT);
            SelectObject(dc, old);
            break;
        }
        default:
            InvertRect(dc, &r);
            break;
    }
}

void NoteCanvas::InvertAll(HDC dc) {
    Invert(dc, cursorShown_, kInvertLine);
    Invert(dc, selectionShown_, kInvertPattern);
    Invert(dc, pendingShown_, kInvertBox);
}

// Brings the screen into line with the state without a repaint. Each changed figure is inverted at
// its recorded place to erase it, then recorded and inverted at the new one. Inversions can be
// undone in any order, so a figure may move while it overlaps the others.
void NoteCanvas::ShowInvertedFigures() {
    if (!handle) return;
    // A paint on its way draws them where the state says.
    if (repaintPending_) return;
    const Figure cursor = CursorFigure(), selection = SelectionFigure(), note = PendingFigure();
    // Mouse moves and cursor ticks often change nothing visible; this returns before a DC is
    // fetched.
    if (cursor == cursorShown_ && selection == selectionShown_ && note == pendingShown_) return;
    const HDC dc = GetDC(handle);
    if (!(cursor == cursorShown_)) {
        Invert(dc, cursorShown_, kInvertLine);
        Invert(dc, cursorShown_ = cursor, kInvertLine);
    }
    if (!(selection == selectionShown_)) {
        Invert(dc, selectionShown_, kInvertPattern);
        Invert(dc, selectionShown_ = selection, kInvertPattern);
    }
    if (!(note == pendingShown_)) {
        Invert(dc, pendingShown_, kInvertBox);
        Invert(dc, pendingShown_ = note, kInvertBox);
    }
    ReleaseDC(handle, dc);
}

// ---- the play cursor ----------------------------------------------------------------

void NoteCanvas::StartCursor(std::int32_t tick) {
    // Must be set before the call, because MoveCursor merely stores the tick while nothing is
    // playing.
    playing = true;
    MoveCursor(tick);
}

void NoteCanvas::MoveCursor(std::int32_t tick) {
    if (!roll) return;
    // Stored even when not playing; a negative tick becomes 0.
    cursorTick = std::max<std::int32_t>(0, tick);
    if (!playing) return;
    // Drawing the cursor first pages the view to it.
    const RollScale scale = Scale();
    if (cursorTick >= scale.VisibleEnd(width)) {
        // The next page starts after the last bar that is wholly visible, so a bar cut off at the
        // right edge is shown in full. With first bar 4 and three whole bars in view, the new
        // first bar is 7.
        int bar = roll->firstBar + scale.WholeBarsVisible(width);
        // The page is tried on a copy of the scale. If the cursor lies beyond that page too, the
        // view goes straight to the cursor's bar instead of scrolling twice.
        RollScale paged = scale;
        paged.firstBar = bar;
        if (cursorTick >= paged.VisibleEnd(width))
            bar = static_cast<int>(cursorTick / scale.BarTicks());
        roll->ScrollToBar(bar);
    } else if (cursorTick < scale.FirstTick()) {
        // A cursor that jumped back puts its own bar first in the view.
        roll->ScrollToBar(static_cast<int>(cursorTick / scale.BarTicks()));
    }
    ShowInvertedFigures();
}

void NoteCanvas::StopCursor() {
    // cursorTick keeps its value; CursorFigure hides the line because playing is false.
    playing = false;
    ShowInvertedFigures();
}

// ---- the mouse ----------------------------------------------------------------------

MessageResult NoteCanvas::HandleMessage(const MessageRecord& msg) {
    // The macros keep the sign. While the mouse is captured the pointer can be left of or above
    // the window, and negative positions drive the auto-scroll.
    const int x = GET_X_LPARAM(msg.lParam), y = GET_Y_LPARAM(msg.lParam);
    switch (msg.message) {
        case WM_LBUTTONDOWN:
            OnButtonDown(1, x, y, msg.wParam);
            return 0;
        case WM_RBUTTONDOWN:
            OnButtonDown(2, x, y, msg.wParam);
            return 0;
        case WM_MBUTTONDOWN:
            OnButtonDown(3, x, y, msg.wParam);
            return 0;
        case WM_LBUTTONUP:
            OnButtonUp(1, x, y);
            return 0;
        case WM_RBUTTONUP:
            OnButtonUp(2, x, y);
            return 0;
        case WM_MOUSEMOVE:
            OnMouseMove(x, y);
            return 0;
        case WM_TIMER:
            if (msg.wParam == ROLL_AUTO_SCROLL_TIMER) OnTimer();
            return 0;
        case WM_DESTROY:
            // The drag has to end while roll is still set, because a sounding audition note is
            // silenced through it. Afterwards the null pointer makes the other handlers return
            // early.
            AbandonDrag();
            roll = nullptr;
            break;
        default:
            break;
    }
    return Canvas::HandleMessage(msg);
}

// Decides by place first and by tool second: keyboard strip, then ruler, then the note area or
// velocity strip. The branches that return early either start no drag or have captured the mouse
// themselves.
void NoteCanvas::OnButtonDown(int button, int x, int y, WPARAM keys) {
    // A second button pressed during a drag is ignored, so one drag runs at a time.
    if (!roll || drag_ != Drag::None) return;
    if (button == 3) {
        // The middle button steps through the three tools and starts no drag, so its release needs
        // no handling.
        roll->SetTool((roll->tool + 1) % 3);
        return;
    }
    const RollStyle style = roll->Style();
    if (style != RollStyle::Staff && x <= keyboardWidth) {
        if (button == 1) StartAudition(y);
        return;
    }
    if (y < noteTop) {
        SetExtent(button, x);
        return;
    }
    const RollScale scale = Scale();
    const bool inStrip = y >= NoteBottom();
    dragButton_ = button;
    switch (roll->tool) {
        case ROLL_TOOL_SELECT:
            if (button == 1) StartSelection(x, (keys & MK_SHIFT) != 0);
            return;
        case ROLL_TOOL_DRAW:
            if (inStrip) {
                // In the strip the left button sets velocities and the right one erases them. The
                // press itself already counts as the first step of the drag.
                drag_ = button == 1 ? Drag::Velocity : Drag::VelocityErase;
                ApplyStrip(x, y, button != 1);
            } else if (button == 1) {
                pending = true;
                // The start is snapped and the pitch fixed at the press. Later moves change only
                // the length, and the note is made when the button is released.
                pendingStart = SnapTick(scale.PointerTick(x), roll->snap, scale.division);
                pendingPitch = PointerPitch(y);
                pendingLength = static_cast<std::int32_t>(roll->noteLength * scale.division);
                drag_ = Drag::Draw;
                ShowInvertedFigures();
            } else {
                drag_ = Drag::Erase;
                roll->EraseNoteAt(scale.PointerTick(x), PointerPitch(y));
            }
            break;
        default:
            // With the remaining tool both buttons erase, in the strip as well as in the note
            // area.
            if (inStrip) {
                drag_ = Drag::VelocityErase;
                ApplyStrip(x, y, true);
            } else {
                drag_ = Drag::Erase;
                roll->EraseNoteAt(scale.PointerTick(x), PointerPitch(y));
            }
            break;
    }
    // With the mouse captured, moves and the release reach this window even when the pointer has
    // left it; otherwise a drag could stay open.
    if (drag_ != Drag::None && handle) SetCapture(handle);
}

void NoteCanvas::StartAudition(int y) {
    auditionPitch_ = PointerPitch(y);
    roll->SoundNote(auditionPitch_, true);
    drag_ = Drag::Audition;
    dragButton_ = 1;
    // OnButtonDown returns right after this method, so the capture is set here.
    if (handle) SetCapture(handle);
}

void NoteCanvas::FollowAudition(int y) {
    // Outside the note area's height the last note simply goes on sounding.
    if (y < noteTop || y >= NoteBottom()) return;
    const int pitch = PointerPitch(y);
    if (pitch == auditionPitch_) return;
    // The old note is ended before the new one starts, so one audition note sounds at a time.
    // Staying on the same key does not strike it again.
    roll->SoundNote(auditionPitch_, false);
    auditionPitch_ = pitch;
    roll->SoundNote(pitch, true);
}

// In the ruler the left button sets the start of the play range and the right button its end. A
// click on the wrong side of the other end turns the range round instead of leaving it reversed.
void NoteCanvas::SetExtent(int button, int x) {
    const SequencerFrame* frame = roll->Frame();
    if (!frame || (button != 1 && button != 2)) return;
    const RollScale scale = Scale();
    const std::int32_t t = SnapTick(scale.PointerTick(x), roll->snap, scale.division);
    const std::int32_t start = frame->playStart, stop = frame->playStop;
    if (button == 1) {
        // With a range of 0 to 960, a left click at 1440 gives 960 to 1440. A negative stop means
        // that no end is set, and then only the start moves.
        if (stop >= 0 && t > stop)
            roll->SetPlayExtent(true, stop), roll->SetPlayExtent(false, t);
        else
            roll->SetPlayExtent(true, t);
    } else {
        if (t >= start) {
            roll->SetPlayExtent(false, t);
        } else {
            // With a start at 480, a right click at 240 gives 240 to 480. The end is set first, so
            // the start does not lie behind it between the two calls.
            roll->SetPlayExtent(false, start);
            roll->SetPlayExtent(true, t);
        }
    }
}

void NoteCanvas::StartSelection(int x, bool extend) {
    const RollScale scale = Scale();
    const std::int32_t t = SnapTick(scale.PointerTick(x), roll->snap, scale.division);
    // Extending needs a visible selection with both ends set; otherwise Shift has no effect and a
    // new one begins.
    if (extend && shown && selectionStart >= 0 && selectionEnd >= 0) {
        const std::int32_t a = std::min(selectionStart, selectionEnd);
        const std::int32_t b = std::max(selectionStart, selectionEnd);
        // The nearer end moves: the end when the pointer is past the middle.
        const bool moveEnd = t > b || t >= a + (b - a) / 2;
        // selectionStart becomes the end that stays put and selectionEnd the one that follows the
        // pointer. For 0 to 960, a click at 300 keeps 960 and moves the other end to 300, while a
        // click at 600 keeps 0.
        selectionStart = moveEnd ? a : b;
        selectionEnd = t;
    } else {
        selectionStart = selectionEnd = t;
    }
    selecting = true;
    shown = true;
    drag_ = Drag::Select;
    if (handle) SetCapture(handle);
    ShowInvertedFigures();
}

void NoteCanvas::PendingLengthTo(int x) {
    const RollScale scale = Scale();
    // Taken in 64 bits so that the subtraction cannot overflow.
    const std::int64_t distance = static_cast<std::int64_t>(scale.PointerTick(x)) - pendingStart;
    const auto unit = static_cast<std::int64_t>(roll->noteLength * scale.division);
    std::int64_t length = distance;
    // The length is rounded down to whole units but is at least one. With a unit of 240, a
    // distance of 500 gives 480, and 100 or a negative distance gives 240. Without a unit the
    // distance is used as it is.
    if (unit > 0) length = distance < unit ? unit : distance / unit * unit;
    pendingLength = static_cast<std::int32_t>(std::clamp<std::int64_t>(length, 1, INT32_MAX));
}

void NoteCanvas::ApplyStrip(int x, int y, bool erase) {
    // A velocity drag that strays above the strip changes nothing until it comes back.
    if (y < NoteBottom()) return;
    roll->ApplyVelocityAt(Scale().PointerTick(x), StripVelocity(height, y), erase);
}

void NoteCanvas::OnMouseMove(int x, int y) {
    if (!roll) return;
    if (y >= noteTop && y < NoteBottom() && x >= 0 && x < width) ShowPointer(x, y);
    const RollScale scale = Scale();
    switch (drag_) {
        case Drag::Audition:
            FollowAudition(y);
            break;
        case Drag::Select:
            // This comes first because it may scroll, which makes the scale taken above out of
            // date. It sets autoScrolling in that case, and the stale scale is then not used.
            // While scrolling goes on, StepAutoScroll moves the end instead.
            CheckAutoScroll(x);
            if (!autoScrolling)
                selectionEnd = SnapTick(scale.PointerTick(x), roll->snap, scale.division);
            ShowInvertedFigures();
            break;
        case Drag::Draw:
            CheckAutoScroll(x);
            if (!autoScrolling) PendingLengthTo(x);
            ShowInvertedFigures();
            break;
        case Drag::Erase:
            if (y >= noteTop && y < NoteBottom())
                roll->EraseNoteAt(scale.PointerTick(x), PointerPitch(y));
            break;
        case Drag::Velocity:
        case Drag::VelocityErase:
            ApplyStrip(x, y, drag_ == Drag::VelocityErase);
            break;
        default:
            break;
    }
}

// Writes the position in beats, followed by the pitch. At a division of 480, tick 720 reads 1.500;
// pitch 61 gives note name 1 and octave 5. A pitch without a name in the patch map shows the beats
// alone.
void NoteCanvas::ShowPointer(int x, int y) {
    const RollScale scale = Scale();
    const int pitch = PointerPitch(y);
    const std::int32_t t = scale.PointerTick(x);
    const double beats = static_cast<double>(t) / scale.division;
    char text[96];
    if (roll->Style() == RollStyle::Named) {
        const char* name = NameOf(roll->channel, pitch);
        // snprintf cuts a long name to fit the buffer.
        if (name)
            std::snprintf(text, sizeof text, "%4.3f %s", beats, name);
        else
            std::snprintf(text, sizeof text, "%4.3f", beats);
    } else {
        std::snprintf(text, sizeof text, "%4.3f %2s %d", beats, NOTE_NAMES[pitch % 12], pitch / 12);
    }
    if (roll->toolbar) roll->toolbar->SetPointerText(text);
    Highlight(pitch);
}

// Moves the mark in the keyboard strip by redrawing just the rows or octaves concerned, without a
// full repaint. The staff style has no strip to mark.
void NoteCanvas::Highlight(int pitch) {
    const RollStyle style = roll->Style();
    if (style == RollStyle::Staff || pitch == highlight || !handle) return;
    const int previous = highlight;
    // Stored before the test for a pending paint, so that the paint finds the new pitch.
    highlight = pitch;
    if (repaintPending_) return;
    const RollScale scale = Scale();
    const HDC dc = GetDC(handle);
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, 0, noteTop, keyboardWidth, NoteBottom());
    if (style == RollStyle::Named) {
        if (previous >= 0) DrawNameRow(dc, scale, previous, false);
        DrawNameRow(dc, scale, pitch, true);
    } else {
        // The new octave's bitmap covers the old mark when both pitches share an octave, so 61 to
        // 62 takes one drawing. From 61 to 72 octave 5 must be restored as well.
        if (previous >= 0 && previous / 12 != pitch / 12) DrawOctave(dc, scale, previous / 12, -1);
        DrawOctave(dc, scale, pitch / 12, pitch);
    }
    RestoreDC(dc, saved);
    ReleaseDC(handle, dc);
}

void NoteCanvas::OnButtonUp(int button, int x, int y) {
    // Only the button that started the drag can end it.
    if (drag_ == Drag::None || button != dragButton_) return;
    FinishDrag(x, y);
}

void NoteCanvas::FinishDrag(int x, int y) {
    const Drag ended = drag_;
    // Cleared before anything is called, so an AbandonDrag reached from the calls below finds no
    // drag and returns.
    drag_ = Drag::None;
    StopAutoScroll();
    if (handle && GetCapture() == handle) ReleaseCapture();
    if (!roll) return;
    switch (ended) {
        case Drag::Audition:
            roll->SoundNote(auditionPitch_, false);
            auditionPitch_ = -1;
            break;
        case Drag::Select:
            // Puts the ends in order before the view is told, as a drag to the left leaves them
            // reversed.
            if (selectionEnd < selectionStart) std::swap(selectionStart, selectionEnd);
            // shown stays true, so the selection remains visible after the drag.
            selecting = false;
            ShowInvertedFigures();
            roll->SelectionChanged();
            break;
        case Drag::Draw: {
            (void)x, (void)y;
            // The box is taken away before the note is added, while the pixels it inverted are
            // still the same.
            pending = false;
            ShowInvertedFigures();
            roll->AddNote(pendingStart, pendingPitch, pendingLength);
            break;
        }
        // Erasing and velocity drags did their work as the pointer moved, so nothing is left to
        // do.
        default:
            break;
    }
}

// Silences a sounding audition note and drops a pending one without adding it. The inverted
// figures are not refreshed here; they follow at the next paint or ShowInvertedFigures call.
void NoteCanvas::AbandonDrag() {
    if (drag_ == Drag::None) return;
    const Drag ended = drag_;
    drag_ = Drag::None;
    StopAutoScroll();
    if (handle && GetCapture() == handle) ReleaseCapture();
    if (ended == Drag::Audition && roll) roll->SoundNote(auditionPitch_, false);
    pending = false;
    selecting = false;
}

// ---- auto-scroll --------------------------------------------------------------------

void NoteCanvas::CheckAutoScroll(int x) {
    const int direction = x >= width ? 1 : x < static_cast<int>(TimeOrigin()) ? -1 : 0;
    if (direction == 0) {
        StopAutoScroll();
        return;
    }
    // While scrolling goes on, further moves outside add no steps, so the speed depends on the
    // timer and not on how much the mouse moves.
    if (autoScrolling) return;
    autoScrolling = true;
    autoScrollDirection = direction;
    // The first bar is scrolled at once and the timer brings the rest, one every 250 ms. The view
    // stops at lastBar on the right and at bar 0 on the left.
    if (direction > 0)
        roll->ScrollToBar(std::min(roll->lastBar, roll->firstBar + 1));
    else if (roll->firstBar > 0)
        roll->ScrollToBar(roll->firstBar - 1);
    if (handle) SetTimer(handle, ROLL_AUTO_SCROLL_TIMER, ROLL_AUTO_SCROLL_PERIOD, nullptr);
}

void NoteCanvas::StopAutoScroll() {
    if (!autoScrolling) return;
    autoScrolling = false;
    autoScrollDirection = 0;
    if (handle) KillTimer(handle, ROLL_AUTO_SCROLL_TIMER);
}

void NoteCanvas::OnTimer() {
    // KillTimer does not remove a WM_TIMER already in the queue, so a late one can arrive after
    // scrolling has stopped.
    if (!autoScrolling || !roll) return;
    StepAutoScroll();
}

// Scrolls one bar and moves the dragged end by the same number of ticks, so the end keeps its
// place on screen under a pointer that may be resting.
void NoteCanvas::StepAutoScroll() {
    const std::int32_t bar = static_cast<std::int32_t>(Scale().BarTicks());
    if (autoScrollDirection > 0) {
        if (roll->firstBar < roll->lastBar) roll->ScrollToBar(roll->firstBar + 1);
        // The value is limited before the bar is added, so the sum cannot pass INT32_MAX. The end
        // goes on growing even when the view has reached lastBar.
        if (drag_ == Drag::Select) selectionEnd = std::min(INT32_MAX - bar, selectionEnd) + bar;
        if (drag_ == Drag::Draw) pendingLength = std::min(INT32_MAX - bar, pendingLength) + bar;
    } else {
        if (roll->firstBar > 0) roll->ScrollToBar(roll->firstBar - 1);
        // The end stops at tick 0: with bars of 1920 ticks, an end at 1000 becomes 0. A note being
        // drawn keeps at least one tick.
        if (drag_ == Drag::Select) selectionEnd = std::max(0, selectionEnd - bar);
        if (drag_ == Drag::Draw) pendingLength = std::max(1, pendingLength - bar);
    }
    ShowInvertedFigures();
}

}  // namespace vell::sequencer
