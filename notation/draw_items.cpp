// Drawing the items that are not chords, groups or bars.
#include <cstdio>

#include "notation/draw_context.h"
#include "notation/screen_drawing.h"

namespace vell::notation {

namespace {

// Draws rests, clefs, key and time signatures, texts and tempo marks straight from their own data.
// Each Draw stores its x in the item and then places bitmaps or strings at fixed distances from
// the staff top, except the tempo mark, which ignores the staff. Texts and tempo marks return 0 as
// their width, while the others return Width(). Rests also record tie ends for the bar being
// drawn.
constexpr int SHARP_POSITIONS[7] = {8, 5, 9, 6, 3, 7, 4};
// Staff positions before the clef offset, in the order the signs are added; with offset 0 the
// first flat sits on the middle line, position 4.
constexpr int FLAT_POSITIONS[7] = {4, 7, 3, 6, 2, 5, 1};

void DrawText(DrawingPrimitives* device, int style, int x, int y, const char* text) {
    // The text must be non-null and end in a zero, since the length is counted here.
    int length = 0;
    while (text[length]) ++length;
    device->TextOut(style, x, y, text, length);
}

}  // namespace

std::int32_t Rest::Draw(DrawingPrimitives* device, int x, int staffTop, int, int, BeamInfo*) {
    this->x = static_cast<std::int16_t>(x);
    const int restWidth = static_cast<int>(RestInfoFor(Type(), false).width);
    device->Blit(info->bitmap, 0, 0, restWidth, REST_HEIGHT, x, staffTop);
    if (Dotted())
        device->Blit(DotBitmap(), 0, 0, DOT_WIDTH, DOT_HEIGHT, x + restWidth, staffTop + 10);
    const int width = static_cast<int>(Width());
    // Rest ties attach above, at one and two thirds of the width: for width 12 at x + 4 and x + 8.
    if (tiedBack) RecordTieBack(x + width / 3, true);
    if (tiedForward) RecordTieForward(x + 2 * width / 3, true);
    return width;
}

std::int32_t Clef::Draw(DrawingPrimitives* device, int x, int staffTop, int, int, BeamInfo*) {
    this->x = static_cast<std::int16_t>(x);
    device->Blit(info->bitmap, 0, 0, CLEF_WIDTH, CLEF_HEIGHT, x, staffTop - 8);
    return static_cast<std::int32_t>(Width());
}

std::int32_t Key::Draw(DrawingPrimitives* device, int x, int staffTop, int clefOffset, int,
                       BeamInfo*) {
    this->x = static_cast<std::int16_t>(x);
    const bool sharps = info->sharps != 0;
    // The second limit matches the seven entries of the position tables. The clef offset moves all
    // signs together.
    for (int i = 0; i < info->count && i < 7; ++i) {
        const int position = (sharps ? SHARP_POSITIONS[i] : FLAT_POSITIONS[i]) + clefOffset;
        DrawAccidental(device, sharps ? ACCIDENTAL_SHARP : ACCIDENTAL_FLAT, x + 5 * i, staffTop,
                       position);
    }
    return static_cast<std::int32_t>(Width());
}

std::int32_t TimeSignature::Draw(DrawingPrimitives* device, int x, int staffTop, int, int,
                                 BeamInfo*) {
    this->x = static_cast<std::int16_t>(x);
    char text[16];
    // Padding to two characters makes a single digit take as many places as a two-digit number.
    std::snprintf(text, sizeof text, "%2d", numerator);
    DrawText(device, TEXT_STYLE_TIMESIG, x, staffTop + 16, text);
    std::snprintf(text, sizeof text, "%2d", denominator);
    DrawText(device, TEXT_STYLE_TIMESIG, x, staffTop + 34, text);
    return static_cast<std::int32_t>(Width());
}

std::int32_t Text::Draw(DrawingPrimitives* device, int x, int staffTop, int, int, BeamInfo*) {
    this->x = static_cast<std::int16_t>(x);
    // This one ascent serves every text above the staff, whatever style it is drawn in; texts
    // below do not use it.
    const int ascent = device->TextAscent(TEXT_STYLE_TIMESIG);
    switch (position) {
        case TEXT_ABOVE:
            DrawText(device, TEXT_STYLE_SMALL, x, staffTop - 10 - ascent, string);
            break;
        case TEXT_ABOVE_LARGE:
            DrawText(device, TEXT_STYLE_LARGE, x, staffTop - 38 - ascent, string);
            break;
        case TEXT_BAR_LABEL:
            DrawText(device, TEXT_STYLE_SMALL, x, staffTop + 2 - ascent, string);
            break;
        case TEXT_BELOW:
            DrawText(device, TEXT_STYLE_SMALL, x, staffTop + 83, string);
            break;
        case TEXT_BELOW_ITALIC:
            DrawText(device, TEXT_STYLE_ITALIC, x, staffTop + 83, string);
            break;
        // An unknown position draws nothing, though x has been stored by then.
        default:
            break;
    }
    return 0;
}

std::int32_t Metronome::Draw(DrawingPrimitives* device, int x, int, int, int, BeamInfo*) {
    this->x = static_cast<std::int16_t>(x);
    // Tempo marks sit at the top of the window whichever stave holds them.
    const int chordWidth = beat.Draw(device, x, 10, 0, 0, nullptr);
    char text[24];
    std::snprintf(text, sizeof text, "= %d", setting);
    DrawText(device, TEXT_STYLE_ITALIC, x + chordWidth + 11, 36, text);
    return 0;
}

}  // namespace vell::notation
