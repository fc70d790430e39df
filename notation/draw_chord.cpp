// Drawing a chord: stem, heads (seconds displaced), dots, accidentals, ledger lines,
// flags, marks and tie hooks.
#include <algorithm>
#include <cstdlib>

#include "notation/draw_context.h"
#include "notation/screen_drawing.h"

namespace vell::notation {

namespace {

// Draws one chord as bitmaps and lines. Chord::Draw settles the stem direction first, from the
// beam line when a BeamInfo is passed and from the staff positions otherwise, because head
// displacement, marks and tie side all depend on it. Heads, stem, flag and marks follow, and tie
// ends go to the current bar's hooks. The stem end is written back into the BeamInfo, where the
// group drawing reads it before the next chord reuses the object. Flag bitmaps stay null until
// InstallFlagBitmaps has run.
HANDLE flagBitmaps[2][4] = {};  // [stem up][type]

constexpr int STACCATO_MARK = 0x01;
constexpr int LEGATO_MARK = 0x02;
constexpr int PAUSE_MARK = 0x80;

// The note farther from the middle decides, and a draw gives a stem down: hi 6 with lo 2 compares
// 2 < 3 and goes up, hi 7 with lo 2 compares 3 < 3 and goes down.
bool StemUpWithoutBeam(int hi, int lo) {
    return hi < 5 || (lo < 5 && hi - 4 < 5 - lo);
}

bool HasAdjacentSteps(const Chord& chord, int clefOffset) {
    // Relies on voices running from low to high. The clef offset cancels out, and two equal
    // pitches do not count as adjacent.
    for (int i = 1; i < chord.voiceCount; ++i)
        if ((chord.voices[i].pitch + clefOffset) - (chord.voices[i - 1].pitch + clefOffset) == 1)
            return true;
    return false;
}

// Ledger lines reach past the head on both sides, as far as the neighbours allow: a sign
// before the head keeps a white column beside it, and a line stops three columns short of
// the next slot, which the next head's line may enter by two.
struct LedgerReach {
    int left;
    int right;
};

LedgerReach LedgerReachOf(const Voice& voice, int headX, int slotEnd) {
    // With headX 100 and slotEnd 113 the room is 4, so the line reaches 1 column past the head; a
    // room of 3 or less gives 0.
    const int room = slotEnd - (headX + HEAD_WIDTH);
    return LedgerReach{(voice.shown & ACCIDENTAL_BITS) ? 1 : 2, std::clamp(room - 3, 0, 2)};
}

void DrawLedgerLines(DrawingPrimitives* device, int headX, int staffTop, int position,
                     LedgerReach reach) {
    // The platform's lines leave out their end point.
    const int from = headX - reach.left;
    const int to = headX + HEAD_WIDTH + reach.right;
    // Positions count staff steps from 0 on the bottom line to 8 on the top one, so -1 to 9 need
    // no ledger line. Position -5 gets lines at -2 and -4.
    for (int q = -2; q >= position; q -= 2) {
        const int y = staffTop + STAFF_HEIGHT + STAFF_LINE_GAP * (-q / 2);
        device->Line(LINE_PLAIN, from, y, to, y);
    }
    for (int q = 10; q <= position; q += 2) {
        const int y = staffTop - STAFF_LINE_GAP * ((q - 8) / 2);
        device->Line(LINE_PLAIN, from, y, to, y);
    }
}

void DrawHead(DrawingPrimitives* device, const Chord& chord, const Voice& voice, int headX,
              int staffTop, int position, int slotEnd) {
    const int top = staffTop + HeadTop(position);
    device->Blit(chord.duration->headBitmap, 0, 0, HEAD_WIDTH, HEAD_HEIGHT, headX, top);
    if (chord.Dotted()) device->Blit(DotBitmap(), 0, 0, DOT_WIDTH, DOT_HEIGHT, headX + 9, top);
    int accidentalX = headX - ACCIDENTAL_ADVANCE;
    // Signs stack leftwards from the head in bit order, the lowest bit nearest. They start from
    // this head's own x, so a displaced head takes its signs along.
    for (int bit = 1; bit <= ACCIDENTAL_NATURAL; bit <<= 1) {
        if (!(voice.shown & bit)) continue;
        DrawAccidental(device, bit, accidentalX, staffTop, position);
        accidentalX -= ACCIDENTAL_ADVANCE;
    }
    DrawLedgerLines(device, headX, staffTop, position, LedgerReachOf(voice, headX, slotEnd));
}

// Heads from the stem's far end; a head a step beyond an undisplaced one moves aside.
void DrawHeads(DrawingPrimitives* device, const Chord& chord, int headX, int staffTop,
               int clefOffset, bool stemUp, int slotEnd) {
    bool previousDisplaced = false;
    int previous = 0;
    const int n = chord.voiceCount;
    for (int k = 0; k < n; ++k) {
        const Voice& voice = chord.voices[stemUp ? k : n - 1 - k];
        const int p = voice.pitch + clefOffset;
        // Positions 3, 4, 5 with the stem up: 3 stays, 4 moves right by 7, and 5 stays because its
        // neighbour has already moved.
        const bool displaced = k > 0 && !previousDisplaced && std::abs(p - previous) == 1;
        const int x = displaced ? (stemUp ? headX + 7 : headX - 7) : headX;
        DrawHead(device, chord, voice, x, staffTop, p, slotEnd);
        previousDisplaced = displaced;
        previous = p;
    }
}

void DrawMarks(DrawingPrimitives* device, const Chord& chord, int headX, int staffTop, int hi,
               int lo, bool stemUp) {
    const int staccatoStart = stemUp ? staffTop + HeadTop(lo) + 8 : staffTop + HeadTop(hi) - 8;
    // Clamping to position 1 or 7 keeps these marks outside the staff even when the heads lie in
    // its middle.
    const int otherStart = stemUp ? staffTop + StaffPositionOffset(std::min(lo, 1)) + 39
                                  : staffTop + StaffPositionOffset(std::max(hi, 7)) + 17;
    const int direction = stemUp ? 1 : -1;
    const MarkInfo* marks = MarkTable();
    // One count serves both sides of the chord, so each mark already drawn pushes the next 7 rows
    // further out, in table order.
    int drawn = 0;
    for (int i = 0; i < MARK_RECORDS; ++i) {
        const std::uint32_t bit = marks[i].bit;
        if (!(chord.marks & bit)) continue;
        int y;
        if (bit == PAUSE_MARK)
            y = std::min(staffTop - 8, staccatoStart) - 7 * drawn;
        else if (bit == STACCATO_MARK || bit == LEGATO_MARK)
            y = staccatoStart + direction * 7 * drawn;
        else
            y = otherStart + direction * 7 * drawn;
        device->Blit(marks[i].bitmap, 0, 0, MARK_WIDTH, MARK_HEIGHT, headX, y);
        ++drawn;
    }
}

}  // namespace

// Types 0 to 3 map to 2032 down to 2029 for stems up and 2036 down to 2033 for stems down.
int FlagBitmapResource(int type, bool stemUp) {
    return (stemUp ? 2032 : 2036) - type;
}

HANDLE FlagBitmap(int type, bool stemUp) {
    return type >= 0 && type < 4 ? flagBitmaps[stemUp ? 1 : 0][type] : 0;
}

void InstallFlagBitmaps(HANDLE (*loadBitmap)(int resourceId)) {
    for (int type = 0; type < 4; ++type) {
        flagBitmaps[1][type] = loadBitmap(FlagBitmapResource(type, true));
        flagBitmaps[0][type] = loadBitmap(FlagBitmapResource(type, false));
    }
}

// The first mark record doubles as the dot, so reordering the mark table would change the dots of
// chords and rests.
HANDLE DotBitmap() {
    return MarkTable()[0].bitmap;
}

HANDLE AccidentalBitmap(int bit) {
    for (int i = 0; i < ACCIDENTAL_RECORDS; ++i)
        if (AccidentalTable()[i].bit == bit) return AccidentalTable()[i].bitmap;
    return 0;
}

void DrawAccidental(DrawingPrimitives* device, int bit, int x, int staffTop, int position) {
    // NotesEdgeToward repeats this placement, the flat's 2 rows included, to keep tuplet brackets
    // clear of signs; change both together.
    const int y = staffTop + StaffPositionOffset(position) + 25 - (bit == ACCIDENTAL_FLAT ? 2 : 0);
    device->Blit(AccidentalBitmap(bit), 0, 0, ACCIDENTAL_WIDTH, ACCIDENTAL_HEIGHT, x, y);
}

std::int32_t Chord::Draw(DrawingPrimitives* device, int x, int staffTop, int clefOffset,
                         int givenWidth, BeamInfo* beam) {
    // Tuplet brackets read this x back after the members are drawn.
    this->x = static_cast<std::int16_t>(x);
    int width = static_cast<int>(Width());
    if (voiceCount <= 0) return width;
    const int hi = voices[voiceCount - 1].pitch + clefOffset;
    const int lo = voices[0].pitch + clefOffset;
    const bool hasStem = duration->hasStem != 0;

    bool onBeam = beam != nullptr;
    bool stemUp;
    if (beam) {
        // Both sides are measured from the staff top with y growing downwards, so a beam above the
        // lowest head means a stem up.
        const double line = beam->slope * (x - beam->groupX) + beam->intercept;
        stemUp = line < HeadTop(lo);
        // A long chord inside the group turns its stem away from the beam and takes the unbeamed
        // stem length below.
        if (beam->middle && Type() >= 4) {
            stemUp = !stemUp;
            onBeam = false;
        }
    } else {
        stemUp = StemUpWithoutBeam(hi, lo);
    }
    if (!hasStem) stemUp = true;

    int headX = x + static_cast<int>(accidentalWidth);
    // With the stem down a displaced head moves 7 to the left, so the whole chord shifts right to
    // make room for it.
    if (hasStem && !stemUp && !onBeam && HasAdjacentSteps(*this, clefOffset)) {
        headX += 6;
        width += 6;
    }
    DrawHeads(device, *this, headX, staffTop, clefOffset, stemUp, x + givenWidth);

    if (hasStem) {
        const int stemX = stemUp ? headX + 7 : headX;
        const int from = stemUp ? staffTop + HeadTop(lo) + 4 : staffTop + HeadTop(hi) + 4;
        int to;
        if (onBeam) {
            to = static_cast<int>(beam->LineAt(staffTop, stemX));
        } else {
            // Types 2, 1 and 0 lengthen the stem by 4, 8 and 12 rows. The 28 below is the same 20
            // rows plus the head's height of 8.
            const int extra = Type() < 3 ? 4 * (3 - Type()) : 0;
            to = stemUp ? staffTop + HeadTop(hi) - 20 - extra : staffTop + HeadTop(lo) + 28 + extra;
        }
        device->Line(LINE_PLAIN, stemX, from, stemX, to);
        if (beam) {
            beam->onBeam = onBeam;
            beam->stemUp = stemUp;
            beam->stemX = stemX;
            beam->beamY = to;
        }
        // A lone short chord in a beamed group follows the beam line but still needs its own flag,
        // since no beam is drawn there.
        const bool beamDrawn = onBeam && beam->drawBeam;
        if (!beamDrawn && Type() <= 3) {
            const int h = FlagHeight(Type());
            device->Blit(FlagBitmap(Type(), stemUp), 0, 0, FLAG_WIDTH, h, stemX + 1,
                         stemUp ? to : to - h);
        }
    }

    DrawMarks(device, *this, headX, staffTop, hi, lo, stemUp);

    const bool above = !stemUp && lo > 3;
    if (tiedBack) RecordTieBack(x + 3, above);
    if (tiedForward) RecordTieForward(x + 6, above);
    return width;
}

}  // namespace vell::notation
