/*
 * Holds the tables of durations, rests, accidentals, marks, clefs and keys, and gives access to
 * them whole or by index. Bitmap handles start at zero and InstallNotationBitmaps fills them in,
 * so it has to run before drawing uses them. Accessors hand out the tables themselves, not copies,
 * so pointers taken earlier see handles installed later. Durations and rests clamp a bad index,
 * while clefs and keys answer null.
 */
#include "notation/tables.h"

#include "notation/draw_context.h"
#include "notation/drawing.h"

namespace vell::notation {

namespace {

// Rows come in pairs, plain then dotted, in order of type; DurationInfoFor computes the row from
// that, so neither the order nor the pairing may change.
DurationInfo durationInfo[DURATION_RECORDS] = {
    {0, "Hemidemisemiquaver", 0, 1, 0, 4, 1},
    {0, "Dotted hemidemisemiquaver", 0, 1, 1, 4, 1},
    {1, "Demisemiquaver", 0, 1, 0, 3, 1},
    {1, "Dotted demisemiquaver", 0, 1, 1, 3, 1},
    {2, "Semiquaver", 0, 1, 0, 2, 1},
    {2, "Dotted semiquaver", 0, 1, 1, 2, 1},
    {3, "Quaver", 0, 1, 0, 1, 4},
    {3, "Dotted quaver", 0, 1, 1, 1, 4},
    {4, "Crotchet", 0, 1, 0, 0, 12},
    {4, "Dotted crotchet", 0, 1, 1, 0, 12},
    {5, "Minim", 0, 1, 0, 0, 24},
    {5, "Dotted minim", 0, 1, 1, 0, 24},
    {6, "Semibreve", 0, 0, 0, 0, 40},
    {6, "Dotted semibreve", 0, 0, 1, 0, 40},
};

RestInfo restInfo[REST_RECORDS] = {
    {2021,
     {{0, "Hemidemisemiquaver rest", 0, 0, 0}, {0, "Dotted hemidemisemiquaver rest", 1, 0, 4}}},
    {2020, {{1, "Demisemiquaver rest", 0, 0, 0}, {1, "Dotted demisemiquaver rest", 1, 0, 4}}},
    {2024, {{2, "Semiquaver rest", 0, 0, 0}, {2, "Dotted semiquaver rest", 1, 0, 4}}},
    {2023, {{3, "Quaver rest", 0, 0, 0}, {3, "Dotted quaver rest", 1, 0, 4}}},
    {2019, {{4, "Crotchet rest", 0, 0, 0}, {4, "Dotted crotchet rest", 1, 0, 4}}},
    {2022, {{5, "Minim rest", 0, 0, 0}, {5, "Dotted minim rest", 1, 0, 4}}},
    {2025, {{6, "Semibreve rest", 0, 0, 0}, {6, "Dotted semibreve rest", 1, 0, 4}}},
};

// The first field is a single bit (1, 2, 4), not the row number. Names are padded with spaces to
// equal length.
AccidentalInfo accidentalInfo[ACCIDENTAL_RECORDS] = {
    {1, "Sharp  ", 2048, 0},
    {2, "Flat   ", 2042, 0},
    {4, "Natural", 2044, 0},
};

MarkInfo markInfo[MARK_RECORDS] = {
    {0x01, "Staccato   ", 2008, 0}, {0x02, "Legato     ", 2043, 0}, {0x04, "Accent     ", 2040, 0},
    {0x08, "Sforzando  ", 2047, 0}, {0x10, "Rinforzando", 2046, 0}, {0x20, "Trill      ", 2053, 0},
    {0x40, "Turn       ", 2054, 0}, {0x80, "Pause      ", 2045, 0},
};

ClefInfo clefInfo[CLEF_RECORDS] = {
    {0, "Treble", 2003, 0, 0, 0},
    {1, "Tenor ", 2005, 0, -1, 1},
    {2, "Alto  ", 2004, 0, -1, -1},
    {3, "Bass  ", 2006, 0, -2, -2},
};

// The first field equals the row, which KeyInfoFor relies on. The last two are 1 for sharps or 0
// for flats, and how many: A major has 1, 3 and A flat major 0, 4. C major counts as sharps with
// none.
const KeyInfo keyInfo[KEY_RECORDS] = {
    {0, "A  maj / F# min", 1, 3},  {1, "Ab maj / F  min", 0, 4},  {2, "B  maj / G# min", 1, 5},
    {3, "Bb maj / G  min", 0, 2},  {4, "C  maj / A  min", 1, 0},  {5, "Cb maj / Ab min", 0, 7},
    {6, "C# maj / A# min", 1, 7},  {7, "D  maj / B  min", 1, 2},  {8, "Db maj / Bb min", 0, 5},
    {9, "E  maj / C# min", 1, 4},  {10, "Eb maj / C  min", 0, 3}, {11, "F  maj / D  min", 0, 1},
    {12, "F# maj / D# min", 1, 6}, {13, "G  maj / E  min", 1, 1}, {14, "Gb maj / Eb min", 0, 6},
};

int Clamp(int value, int low, int high) {
    return value < low ? low : value > high ? high : value;
}

}  // namespace

const DurationInfo* DurationTable() {
    return durationInfo;
}
const RestInfo* RestTable() {
    return restInfo;
}
const AccidentalInfo* AccidentalTable() {
    return accidentalInfo;
}
const MarkInfo* MarkTable() {
    return markInfo;
}
const ClefInfo* ClefTable() {
    return clefInfo;
}
const KeyInfo* KeyTable() {
    return keyInfo;
}

const DurationInfo& DurationInfoFor(int type, bool dotted) {
    // An out-of-range type takes the nearest end: type 9 dotted becomes 2 * 6 + 1 = 13, the dotted
    // semibreve.
    return durationInfo[2 * Clamp(type, 0, 6) + (dotted ? 1 : 0)];
}

const RestInfoHalf& RestInfoFor(int type, bool dotted) {
    return restInfo[Clamp(type, 0, 6)].half[dotted ? 1 : 0];
}

const ClefInfo* ClefInfoFor(int index) {
    // Callers must be ready for null here, unlike with the clamped duration and rest lookups.
    return index >= 0 && index < CLEF_RECORDS ? &clefInfo[index] : nullptr;
}

const KeyInfo* KeyInfoFor(int index) {
    return index >= 0 && index < KEY_RECORDS ? &keyInfo[index] : nullptr;
}

int ClefOctaveShift(int clefIndex) {
    const ClefInfo* clef = ClefInfoFor(clefIndex);
    return clef ? clef->octaveShift : 0;
}

int HeadBitmapResource(int type) {
    // Minims (5) and semibreves (6) get the open head, shorter notes the filled one.
    return type >= 5 ? HEAD_BITMAP_OPEN : HEAD_BITMAP_FILLED;
}

void InstallNotationBitmaps(HANDLE (*loadBitmap)(int resourceId), DrawingPrimitives& device) {
    for (DurationInfo& d : durationInfo) d.headBitmap = loadBitmap(HeadBitmapResource(d.type));
    for (RestInfo& r : restInfo) {
        const HANDLE bitmap = loadBitmap(r.bitmapResource);
        const std::uint32_t width = static_cast<std::uint32_t>(device.BitmapWidth(bitmap));
        // Both halves share one bitmap, and the dotted one is 4 wider to leave room for its dot: a
        // bitmap 10 wide gives widths 10 and 14.
        r.half[0].bitmap = r.half[1].bitmap = bitmap;
        r.half[0].width = width;
        r.half[1].width = width + 4;
    }
    for (AccidentalInfo& a : accidentalInfo) a.bitmap = loadBitmap(a.bitmapResource);
    for (MarkInfo& m : markInfo) m.bitmap = loadBitmap(m.bitmapResource);
    for (ClefInfo& c : clefInfo) c.bitmap = loadBitmap(c.bitmapResource);
    InstallFlagBitmaps(loadBitmap);
}

}  // namespace vell::notation
