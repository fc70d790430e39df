// Where the piano roll puts times and pitches, and what a pointer position means: the
// scales of the three vertical styles, snapping, and the limits of drawn values.
#pragma once

#include <cstdint>

namespace vell::sequencer {

// The vertical styles, as the view picks one when it draws.
enum class RollStyle { Staff, Named, Keyboard };

constexpr int ROLL_NOTE_TOP = 9;           // the ruler above the note area
constexpr int ROLL_VELOCITY_STRIP = 64;    // the strip below it
constexpr int ROLL_BAR_PIXELS = 192;       // one bar of four quarter notes at zoom 1
constexpr int ROLL_NAMED_STRIP = 64;       // the keyboard strip of the named style
constexpr int ROLL_OCTAVE_HEIGHT = 56;     // K, the octave bitmap's height
constexpr int ROLL_OCTAVE_TOP = -16;       // where the stack of octaves starts
constexpr int ROLL_OCTAVES = 11;           // octaves 0 to 10
constexpr int ROLL_NAMED_ROW = 12;         // one pitch row of the named style
constexpr int ROLL_STAFF_CLEF_WIDTH = 24;  // the time origin moves by this, zoomed
constexpr int ROLL_TREBLE_CLEF_Y = 118;
constexpr int ROLL_BASS_CLEF_Y = 172;
constexpr int ROLL_STAFF_SPACING = 9;
constexpr int ROLL_TREBLE_TOP = 126;
constexpr int ROLL_BASS_TOP = 180;

// The height of a style's content in unzoomed pixels: 315, 1536 or 600.
int ContentHeight(RollStyle style);
// The height of a note bar, unzoomed: 10 in the named style, else 5.
int NoteBarHeight(RollStyle style);

// The unzoomed y of the top of pitch n's bar in each style (n 0 to 127).
int StaffPitchY(int pitch);
int NamedPitchY(int pitch);
int KeyboardPitchY(int pitch);
int PitchY(RollStyle style, int pitch);
// The upper boundary E(k) of key k in the octave bitmap, from its bottom.
int KeyUpperBoundary(int pitchClass);

// What the view's scale is made of.
struct RollScale {
    int division = 96;  // D, ticks per quarter note (at least 1)
    int zoom = 1;       // 1 to 4
    int firstBar = 0;   // the bar at the left edge of the note area
    int keyboardWidth = 0;
    int verticalOffset = 0;  // unzoomed pixels
    int noteTop = ROLL_NOTE_TOP;

    // r = (zoom + 1) / 2.
    double Factor() const { return (zoom + 1) / 2.0; }
    // B, the ticks of a bar of four quarter notes.
    std::int64_t BarTicks() const { return 4 * static_cast<std::int64_t>(division); }
    // p, pixels per tick.
    double PixelsPerTick() const { return ROLL_BAR_PIXELS * Factor() / BarTicks(); }
    // T0, the time at the left edge of the note area.
    std::int64_t FirstTick() const { return firstBar * BarTicks(); }
    // A bar's width in pixels, 192 r.
    double BarPixels() const { return ROLL_BAR_PIXELS * Factor(); }

    // The x of tick t, with the time origin at `origin` (the keyboard strip's edge, or
    // the staff's clef space). Far-off times are held to a range that still draws off
    // the window.
    int TickX(std::int64_t tick, double origin) const;
    // The time under pointer x (T0 for a pointer left of the strip's edge).
    std::int32_t PointerTick(int x) const;
    // The time the visible picture ends at: T0 + (floor(width / 192 r) + 1) B.
    std::int64_t VisibleEnd(int canvasWidth) const;
    // The whole bars a window of `canvasWidth` shows, at least 1.
    int WholeBarsVisible(int canvasWidth) const;

    // An unzoomed content y on the canvas: zoomed, scrolled and placed below the ruler.
    int ScreenY(double contentY) const;
    // The unzoomed content y under pointer y (before the vertical offset is added).
    double PointerContentY(int y) const { return (y - noteTop) / Factor(); }
};

// The pitch under pointer y in the named style, and in the others (the keyboard bands).
int NamedPointerPitch(const RollScale& scale, int y);
int KeyboardPointerPitch(const RollScale& scale, int y);

// Tick t snapped down to the grid of `snap` quarter notes (0: no grid).
std::int32_t SnapTick(std::int64_t tick, double snap, int division);

// The velocity strip's value at pointer y on a canvas of height h: 2 (h - y), held to 0-127.
int StripVelocity(int canvasHeight, int y);
// The velocity ramp's entry for a velocity byte: data2 / 8, held to 0-15.
int RampIndex(int data2);

}  // namespace vell::sequencer
