#include "sequencer/piano_roll_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vell::sequencer {

namespace {

// The key bands of the octave bitmap, from its bottom, by pitch class.
constexpr int kLower[12] = {0, 6, 10, 14, 18, 24, 30, 34, 38, 42, 46, 50};
constexpr int kUpper[12] = {6, 10, 14, 18, 24, 30, 34, 38, 42, 46, 50, 56};
// Whether the semitone from pitch class k to k + 1 moves one staff step.
constexpr int kStaffStep[12] = {0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1, 1};
// Pixels far enough off any window to draw nothing, yet safe to compute with.
constexpr double kFarOff = 1 << 20;

int StaffSteps(int pitchClass) {
    int steps = 0;
    for (int k = 0; k < pitchClass; ++k) steps += kStaffStep[k];
    return steps;
}

}  // namespace

int ContentHeight(RollStyle style) {
    switch (style) {
        case RollStyle::Staff:
            return 315;
        case RollStyle::Named:
            return ROLL_NAMED_ROW * 128;
        case RollStyle::Keyboard:
            break;
    }
    return ROLL_OCTAVE_TOP + ROLL_OCTAVES * ROLL_OCTAVE_HEIGHT;
}

int NoteBarHeight(RollStyle style) {
    return style == RollStyle::Named ? 10 : 5;
}

int KeyUpperBoundary(int pitchClass) {
    return kUpper[pitchClass % 12];
}

int StaffPitchY(int pitch) {
    const double s = -9.0 * StaffSteps(pitch % 12);
    return static_cast<int>(std::floor(s / 2 + 166.5 - (pitch / 12 - 5) * 31.5)) + 2;
}

int NamedPitchY(int pitch) {
    return 1525 - ROLL_NAMED_ROW * pitch;
}

int KeyboardPitchY(int pitch) {
    return ROLL_OCTAVE_HEIGHT * (ROLL_OCTAVES - pitch / 12) - KeyUpperBoundary(pitch % 12) - 17;
}

int PitchY(RollStyle style, int pitch) {
    switch (style) {
        case RollStyle::Staff:
            return StaffPitchY(pitch);
        case RollStyle::Named:
            return NamedPitchY(pitch);
        case RollStyle::Keyboard:
            break;
    }
    return KeyboardPitchY(pitch);
}

int RollScale::TickX(std::int64_t tick, double origin) const {
    const double x = origin + static_cast<double>(tick - FirstTick()) * PixelsPerTick();
    return static_cast<int>(std::floor(std::clamp(x, -kFarOff, kFarOff)));
}

std::int32_t RollScale::PointerTick(int x) const {
    double offset = 0;
    // The reals as the view has always computed them; the small bias keeps an exact
    // product from falling below its integer.
    if (x > keyboardWidth) offset = (x - keyboardWidth) / (PixelsPerTick() * 1000) * 1000 + 1e-9;
    const double tick = static_cast<double>(FirstTick()) + std::floor(offset);
    return static_cast<std::int32_t>(
        std::min(tick, static_cast<double>(std::numeric_limits<std::int32_t>::max())));
}

std::int64_t RollScale::VisibleEnd(int canvasWidth) const {
    const auto bars = static_cast<std::int64_t>(std::floor(canvasWidth / BarPixels()));
    return FirstTick() + (bars + 1) * BarTicks();
}

int RollScale::WholeBarsVisible(int canvasWidth) const {
    return std::max(1, static_cast<int>(std::floor(canvasWidth / BarPixels())));
}

int RollScale::ScreenY(double contentY) const {
    const double y = noteTop + (contentY - verticalOffset) * Factor();
    return static_cast<int>(std::floor(std::clamp(y, -kFarOff, kFarOff)));
}

int NamedPointerPitch(const RollScale& scale, int y) {
    const double row =
        std::floor((scale.PointerContentY(y) + scale.verticalOffset) / ROLL_NAMED_ROW);
    const double pitch = 127 - row;
    return pitch < 0 || pitch > 127 ? 0 : static_cast<int>(pitch);
}

int KeyboardPointerPitch(const RollScale& scale, int y) {
    const double u = scale.PointerContentY(y) + scale.verticalOffset - ROLL_OCTAVE_TOP;
    const double octaves = std::floor(u / ROLL_OCTAVE_HEIGHT);
    const double w = ROLL_OCTAVE_HEIGHT - (u - octaves * ROLL_OCTAVE_HEIGHT);
    int key = 11;  // w reaches the octave's top boundary itself
    for (int k = 0; k < 12; ++k)
        if (w >= kLower[k] && w < kUpper[k]) {
            key = k;
            break;
        }
    const double pitch = 12 * (10 - octaves) + key;
    // Above octave 10 the pitch tops out; below octave 0 (under the last key) it bottoms.
    return static_cast<int>(std::clamp(pitch, 0.0, 127.0));
}

std::int32_t SnapTick(std::int64_t tick, double snap, int division) {
    // Thousandths of a tick, so grids of fractional ticks snap exactly; 64 bits, as long
    // tracks pass 2^31 / 1000 ticks.
    const auto grid = static_cast<std::int64_t>(snap * division * 1000);
    if (grid <= 0) return static_cast<std::int32_t>(tick);
    std::int64_t steps = tick * 1000 / grid;
    if (tick * 1000 % grid < 0) --steps;
    return static_cast<std::int32_t>(steps * grid / 1000);
}

int StripVelocity(int canvasHeight, int y) {
    return std::clamp(2 * (canvasHeight - y), 0, 127);
}

int RampIndex(int data2) {
    return std::clamp(data2 / 8, 0, 15);
}

}  // namespace vell::sequencer
