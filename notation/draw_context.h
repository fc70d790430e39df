// What the item drawing shares between its files: the beam line a group hands its
// chords, the tie hooks of the bar being drawn, and the bitmaps outside the item tables.
#pragma once

#include <cstdint>

#include "notation/drawing.h"
#include "notation/items.h"
#include "notation/staff_geometry.h"

namespace vell::notation {

struct BeamInfo {
    int groupX = 0;
    double slope = 0.0;
    int intercept = 0;  // from the staff top
    bool drawBeam = false;
    // A member that is neither the group's first nor its last.
    bool middle = false;
    // Filled by the chord when its stem ends on the beam line.
    bool onBeam = false;
    bool stemUp = false;
    int stemX = 0;
    int beamY = 0;

    double LineAt(int staffTop, int x) const { return staffTop + intercept + slope * (x - groupX); }
};

// Where a tie from a split item meets the bar line.
struct TieHook {
    int x = 0;
    bool above = false;
    bool present = false;
};

struct TieHooks {
    TieHook back;
    TieHook forward;
};

// The hooks of the bar being drawn; a bar clears them before its contents.
TieHooks& CurrentTieHooks();
void RecordTieBack(int x, bool above);
void RecordTieForward(int x, bool above);

constexpr int HEAD_WIDTH = 9;
constexpr int HEAD_HEIGHT = 8;
constexpr int DOT_WIDTH = 4;
constexpr int DOT_HEIGHT = 8;
constexpr int MARK_WIDTH = 9;
constexpr int MARK_HEIGHT = 7;
constexpr int ACCIDENTAL_WIDTH = 6;
constexpr int ACCIDENTAL_HEIGHT = 14;
constexpr int FLAG_WIDTH = 5;
constexpr int CLEF_WIDTH = 24;
constexpr int CLEF_HEIGHT = 53;
constexpr int REST_HEIGHT = 37;

constexpr int DOT_BITMAP = 2008;
constexpr int SHARP_BITMAP = 2048;
constexpr int FLAT_BITMAP = 2042;

inline int FlagHeight(int type) {
    return 14 + 6 * (3 - type);
}
// Flag bitmaps by type 0..3; the tables of the items do not carry them.
int FlagBitmapResource(int type, bool stemUp);
HANDLE FlagBitmap(int type, bool stemUp);
HANDLE DotBitmap();
HANDLE AccidentalBitmap(int bit);
void InstallFlagBitmaps(HANDLE (*loadBitmap)(int resourceId));

// Draws one accidental bitmap for a head whose offset is Y(position).
void DrawAccidental(DrawingPrimitives* device, int bit, int x, int staffTop, int position);

// A stem that ends on a beam, recorded while the group's members are drawn.
struct BeamStem {
    int x;
    int y;
    int type;
    int slot;
    bool up;
};
struct MemberDrawing {
    BeamInfo* beam = nullptr;   // template handed to every chord
    BeamStem* stems = nullptr;  // recorded stems of beamed chords
    int stemCapacity = 0;
    int stemCount = 0;
    bool graceSpacing = false;  // short grace notes get 3 more pixels
};
// Draws a group's members sharing `givenWidth` (bar contents and every kind of group; the
// beamed kinds hand `how.beam` to their chords). Answers the x after the last member.
int DrawMembers(Group* group, DrawingPrimitives* device, int x, int staffTop, int clefOffset,
                int givenWidth, MemberDrawing& how);
// Unit width: pixels given to the shortest member.
std::int32_t SharedUnitWidth(Group* group, int givenWidth, std::uint32_t* shortest);
// Clears the layout-valid flag of every group inside `group`.
void InvalidateMemberLayouts(Group* group);

}  // namespace vell::notation
