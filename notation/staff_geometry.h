// Where staves and their lines lie, in pixels from the top of the drawing: each stave has
// a band of its own, and its staff's five lines 9 pixels apart. The drawing, the staff
// view's hit testing and its caret all place things by these.
#pragma once

namespace vell::notation {

constexpr int STAVE_SPACING = 157;   // height of one stave's band
constexpr int FIRST_STAFF_TOP = 80;  // staff top line below the band's top
constexpr int STAFF_LINE_GAP = 9;
constexpr int STAFF_HEIGHT = 36;

inline int StaffTop(int stave) {
    return STAVE_SPACING * stave + FIRST_STAFF_TOP;
}

// Vertical offset of staff position p (pitch + clef drawing offset) from the staff top.
inline int StaffPositionOffset(int p) {
    return (p < 0 ? 5 : 0) + (p / 2 == (p + 1) / 2 ? 4 : 0) - 9 * (p / 2);
}

// Note head top of staff position p, from the staff top.
inline int HeadTop(int position) {
    return StaffPositionOffset(position) + 28;
}

}  // namespace vell::notation
