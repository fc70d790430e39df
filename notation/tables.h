// The static tables that name durations, rests, accidentals, marks, clefs and keys.
// Read-only apart from the bitmap handles (and rest widths) filled in at start-up.
#pragma once

#include <cstdint>

#include "platform/kernel.h"

namespace vell::notation {

constexpr int DURATION_RECORDS = 14;
constexpr int REST_RECORDS = 7;
constexpr int ACCIDENTAL_RECORDS = 3;
constexpr int MARK_RECORDS = 8;
constexpr int CLEF_RECORDS = 4;
constexpr int KEY_RECORDS = 15;

struct DurationInfo {
    std::int16_t type;
    const char* name;
    HANDLE headBitmap;
    std::uint8_t hasStem;
    std::uint8_t dotted;
    std::int16_t tails;
    std::int32_t spacing;
};

struct RestInfoHalf {
    std::int16_t type;
    const char* name;
    std::uint8_t dotted;
    HANDLE bitmap;
    std::uint32_t width;
};

struct RestInfo {
    int bitmapResource;
    RestInfoHalf half[2];  // undotted, dotted
};

struct AccidentalInfo {
    std::int16_t bit;
    const char* name;
    int bitmapResource;
    HANDLE bitmap;
};

struct MarkInfo {
    std::uint32_t bit;
    const char* name;
    int bitmapResource;
    HANDLE bitmap;
};

struct ClefInfo {
    std::int16_t index;
    const char* name;
    int bitmapResource;
    HANDLE bitmap;
    int octaveShift;
    int drawingOffset;
};

struct KeyInfo {
    std::int16_t index;
    const char* name;
    std::uint8_t sharps;
    std::int16_t count;
};

constexpr int HEAD_BITMAP_FILLED = 2018;
constexpr int HEAD_BITMAP_OPEN = 2017;
constexpr int DEFAULT_KEY_INDEX = 4;  // "C  maj / A  min"

// Records in table order: DurationTable()[2 * type + dotted].
const DurationInfo* DurationTable();
const RestInfo* RestTable();
const AccidentalInfo* AccidentalTable();
const MarkInfo* MarkTable();
const ClefInfo* ClefTable();
const KeyInfo* KeyTable();

const DurationInfo& DurationInfoFor(int type, bool dotted);
const RestInfoHalf& RestInfoFor(int type, bool dotted);
// Null for an index outside the table.
const ClefInfo* ClefInfoFor(int index);
const KeyInfo* KeyInfoFor(int index);
int ClefOctaveShift(int clefIndex);
int HeadBitmapResource(int type);

class DrawingPrimitives;
// Loads every table's bitmap by resource id and measures the rest bitmaps.
void InstallNotationBitmaps(HANDLE (*loadBitmap)(int resourceId), DrawingPrimitives& device);

}  // namespace vell::notation
