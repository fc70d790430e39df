// Sharing a group's width among its members, and the beamed kinds: layout pass, beams,
// stubs and tuplet brackets.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "notation/draw_context.h"
#include "notation/screen_drawing.h"

namespace vell::notation {

namespace {

// Divides a width among a group's members in proportion to their lengths and draws the beams and
// tuplet brackets. Group::Draw lays out the beam line when its cached layout is stale, then
// DrawMembers places each member and lends the chords one shared BeamInfo. Each chord leaves its
// stem end there, and DrawMembers copies it into a list that DrawBeams joins up afterwards. The
// bracket comes last because it reads the x each member stored while being drawn. Layout and
// drawing both size slots with SlotWidth, so the beam's anchor agrees with where the last member
// lands.
constexpr int MAX_BEAMED_CHORDS = 1000;

std::uint32_t ShortestMemberLength(Group* group) {
    // The search starts from a fixed upper limit, which is also the answer for a group without
    // timed members. Zero-length items are skipped because this value becomes a divisor.
    std::uint32_t shortest = LongestStaticChord()->Length();
    group->ForEachMember([&](Item* m) {
        if (m->Length() == 0) return;
        shortest = std::min(shortest, m->AsChord()->Length());
    });
    return shortest;
}

int SlotWidth(std::uint32_t length, std::int32_t unit, std::uint32_t shortest) {
    // With unit 12 and shortest 24, a length of 36 gets 18 pixels and 72 gets 36. The product is
    // taken in 64 bits, and a slot is at least 1 pixel wide.
    const long long slot = static_cast<long long>(length) * unit / static_cast<long long>(shortest);
    return static_cast<int>(std::max(slot, 1LL));
}

int MemberCount(Group* group) {
    int count = 0;
    group->ForEachMember([&](Item*) { ++count; });
    return count;
}

Item* FirstMember(Group* group) {
    return group->first ? ItemAt(group->first) : nullptr;
}

Item* LastMember(Group* group) {
    Item* last = nullptr;
    group->ForEachMember([&](Item* m) { last = m; });
    return last;
}

enum class Trend { None, Rise, Fall, Mixed };

// Equal neighbours do not disturb a trend: 3, 3, 5 is Rise, 3, 5, 4 is Mixed, and a flat or
// single-note series is None.
Trend SeriesTrend(const std::vector<int>& series) {
    bool rises = false, falls = false;
    for (std::size_t i = 1; i < series.size(); ++i) {
        if (series[i] > series[i - 1]) rises = true;
        if (series[i] < series[i - 1]) falls = true;
    }
    if (rises && falls) return Trend::Mixed;
    if (rises) return Trend::Rise;
    if (falls) return Trend::Fall;
    return Trend::None;
}

// d is the first position minus the last, and a positive slope runs down the screen. A rise of 2,
// 4, 7 gives d = -5 and slope -0.3; a fall of 5, 4 gives d = 1 and slope 0.1.
double BeamSlope(Trend trend, int d) {
    if (trend == Trend::Rise || trend == Trend::Fall) {
        if (d >= 5) return 0.3;
        if (d <= -5) return -0.3;
        if (d == 4) return 0.17;
        if (d == -4) return -0.17;
        return trend == Trend::Fall ? 0.1 : -0.1;
    }
    // Mixed series tilt only when their ends lie at least 3 steps apart: 7, 2, 4 gives 0.1, while
    // 7, 2, 5 stays level.
    if (d >= 3) return 0.1;
    if (d <= -3) return -0.1;
    return 0.0;
}

// Stem direction, slope and anchor of a beamed or tupled group.
void LayOutBeam(Group* group, int clefOffset, int givenWidth) {
    GroupLayout& layout = group->layout;
    std::uint32_t shortest = 0;
    // Must come first, since the anchor computation below sizes the last slot with this unit.
    layout.unitWidth = SharedUnitWidth(group, givenWidth, &shortest);

    int up = 0, down = 0, highest = -1000, lowest = 1000, shortChords = 0;
    int shortestType = 6;
    std::uint32_t shortestChordLength = 0xFFFFFFFFu;
    std::vector<int> highs, lows;
    group->ForEachMember([&](Item* m) {
        if (m->Kind() != ItemKind::Chord) return;
        Chord* chord = static_cast<Chord*>(m);
        if (chord->voiceCount <= 0) return;
        const int hi = chord->HighestVoice().pitch + clefOffset;
        const int lo = chord->LowestVoice().pitch + clefOffset;
        // Both outer notes add their distance from the middle, so a single note counts twice. One
        // note at 6 and one at 2 give up = 4 and down = 6, hence stems up.
        for (int p : {hi, lo}) {
            if (p > 4)
                up += p - 4;
            else
                down += 5 - p;
        }
        highs.push_back(hi);
        lows.push_back(lo);
        highest = std::max(highest, hi);
        lowest = std::min(lowest, lo);
        // The shortest chord decides how much extra stem the beams need; among equal lengths the
        // first one counts.
        if (chord->Length() < shortestChordLength) {
            shortestChordLength = chord->Length();
            shortestType = chord->Type();
        }
        if (chord->Type() < 4) ++shortChords;
    });
    // A draw puts the stems down, as it does for a chord without a beam.
    layout.stemsDown = up >= down;
    // hasBeam means there is a line for stems to follow, drawBeam that at least two chords are
    // short enough to be joined. The first can hold without the second.
    layout.hasBeam = !highs.empty();
    layout.drawBeam = shortChords >= 2;
    // Leaving here also protects the front() and back() calls below from an empty series.
    if (highs.empty()) {
        layout.slope = 0.0;
        layout.intercept = 0;
        return;
    }
    // The slope follows the notes on the beam's side: the lowest ones when it runs below, the
    // highest when it runs above.
    const std::vector<int>& series = layout.stemsDown ? lows : highs;
    const Trend trend = SeriesTrend(series);
    const double slope = BeamSlope(trend, series.front() - series.back());
    const double steepness = std::fabs(slope);
    const int shortExtra = shortestType < 3 ? 3 * (3 - shortestType) : 0;
    int anchorY, anchorX;
    if (layout.stemsDown) {
        // The flatter the beam, the further it stays from the outermost head: nothing extra at
        // slope 0.17 or 0.3, 8 rows at 0.1 and 12 when level. Type 0 adds 9 more through
        // shortExtra.
        anchorY = HeadTop(lowest) + 16 + (steepness < 0.16 ? 8 : 0) + (steepness < 0.09 ? 4 : 0) +
                  shortExtra;
        anchorX = 0;
        // The line is pinned at the end where a rising or falling beam comes closest to the notes.
        // Below rising notes that is the right end, so the rest of the beam lies further out.
        if (trend == Trend::Rise) {
            Item* last = LastMember(group);
            anchorX = givenWidth - SlotWidth(last->Length(), layout.unitWidth, shortest) - 4;
        }
    } else {
        anchorY = HeadTop(highest) - 8 - (steepness < 0.16 ? 8 : 0) - (steepness < 0.09 ? 4 : 0) -
                  shortExtra;
        anchorX = static_cast<int>(FirstMember(group)->Width());
        // Above the notes the choice is reversed: a rising beam is closest at the left, so only
        // the other trends move the anchor to the last member's slot.
        if (trend != Trend::Rise) {
            Item* last = LastMember(group);
            anchorX += givenWidth - SlotWidth(last->Length(), layout.unitWidth, shortest);
        }
    }
    layout.slope = slope;
    // Carries the anchor back to the group's left edge: anchorY 50 at anchorX 100 with slope -0.1
    // gives 50 + 10 = 60.
    layout.intercept = anchorY - static_cast<int>(anchorX * slope);
}

// Type 3 has one beam and type 0 has four; type 4 has none.
int BeamCount(int type) {
    return 4 - type;
}

void DrawBeamLevel(DrawingPrimitives* device, int x1, int y1, int x2, int y2, int level, bool up) {
    // Further levels lie 5 rows apart and grow from the stem ends towards the heads.
    const int offset = (up ? 5 : -5) * level;
    device->Line(LINE_THICK, x1, y1 + offset, x2, y2 + offset);
}

void DrawBeams(DrawingPrimitives* device, const BeamStem* stems, int count, double slope) {
    if (count < 2) return;
    const bool up = stems[0].up;
    int common = 4;
    // Levels that every stem shares are drawn as one line from first to last; only the remaining
    // ones are settled stem by stem below.
    for (int i = 0; i < count; ++i) common = std::min(common, BeamCount(stems[i].type));
    for (int level = 0; level < common; ++level)
        DrawBeamLevel(device, stems[0].x, stems[0].y, stems[count - 1].x, stems[count - 1].y, level,
                      up);
    for (int i = 0; i < count; ++i) {
        const int beams = BeamCount(stems[i].type);
        for (int level = common; level < beams; ++level) {
            const bool nextHas = i + 1 < count && BeamCount(stems[i + 1].type) > level;
            const bool previousHas = i > 0 && BeamCount(stems[i - 1].type) > level;
            // For types 3, 2, 2 the first level spans all three and the second joins only the last
            // two. The last stem then draws nothing, as its predecessor has already reached it.
            if (nextHas) {
                DrawBeamLevel(device, stems[i].x, stems[i].y, stems[i + 1].x, stems[i + 1].y, level,
                              up);
            } else if (!previousHas) {
                // A stem with no neighbour at this level gets a stub two thirds of its slot long,
                // 12 pixels for a slot of 18. It points to the next stem, or back from the last
                // one, and follows the beam's slope.
                const int length = 2 * stems[i].slot / 3;
                const int toward = i + 1 < count ? length : -length;
                const int y2 = stems[i].y + static_cast<int>(toward * slope);
                DrawBeamLevel(device, stems[i].x, stems[i].y, stems[i].x + toward, y2, level, up);
            }
        }
    }
}

// The height of a bracket from (lx, ly) to (rx, ry) at x.
int BracketHeightAt(int lx, int ly, int rx, int ry, int x) {
    // Both ends can share a column, which would otherwise divide by zero.
    if (rx == lx) return ly;
    return ly + static_cast<int>(std::lround(double(ry - ly) * (x - lx) / (rx - lx)));
}

// The row of a chord's heads and signs nearest a bracket beyond them: the top of the
// highest (bracket above) or the bottom of the lowest (bracket below).
int NotesEdgeToward(Chord* chord, int staffTop, int clefOffset, bool above) {
    // The start value loses to any voice, but it would come back unchanged for a chord without
    // voices, so callers must skip those.
    int edge = above ? INT32_MAX : INT32_MIN;
    for (int i = 0; i < chord->voiceCount; ++i) {
        const Voice& voice = chord->voices[i];
        const int top = staffTop + HeadTop(voice.pitch + clefOffset);
        int upper = top, lower = top + HEAD_HEIGHT - 1;
        if (voice.shown & ACCIDENTAL_BITS) {
            // Drawn 3 rows above the head's top, a flat 2 more.
            const int signTop = top - 3 - ((voice.shown & ACCIDENTAL_FLAT) ? 2 : 0);
            // A sign is taller than the head: 14 rows starting 3 above its top end 3 rows below
            // its bottom edge, so it can set the edge on either side.
            upper = std::min(upper, signTop);
            lower = std::max(lower, signTop + ACCIDENTAL_HEIGHT - 1);
        }
        edge = above ? std::min(edge, upper) : std::max(edge, lower);
    }
    return edge;
}

// How much further from the notes a bracket over a beamed group must go so that a white
// row stays between it, its hooks included, and every chord of the group.
int BracketShortfall(Group* group, int staffTop, int clefOffset, bool above, int lx, int ly, int rx,
                     int ry) {
    // Starting at 0 means the result only pushes the bracket outwards and never pulls it in.
    int shortfall = 0;
    group->ForEachMember([&](Item* m) {
        if (m->Kind() != ItemKind::Chord || static_cast<Chord*>(m)->voiceCount <= 0) return;
        const int edge = NotesEdgeToward(static_cast<Chord*>(m), staffTop, clefOffset, above);
        // Only columns covered by both the chord and the bracket matter. The members must have
        // been drawn already, as their x is set then.
        const int from = std::max(lx, static_cast<int>(m->x));
        const int to = std::min(rx, m->x + static_cast<int>(m->Width()) - 1);
        for (int x = from; x <= to; ++x) {
            const int y = BracketHeightAt(lx, ly, rx, ry, x);
            const bool end = x == lx || x == rx;
            if (above)
                shortfall = std::max(shortfall, y + (end ? 3 : 1) - (edge - 2));
            else
                shortfall = std::max(shortfall, edge + 2 - (y - (end ? 3 : 0)));
        }
    });
    return shortfall;
}

// One end of a tuplet bracket.
int BracketEndWithoutBeam(Item* end, int staffTop, int clefOffset) {
    if (end->Kind() != ItemKind::Chord) return staffTop - 22;
    const int hi = end->HighestVoice().pitch + clefOffset;
    // The end stays at least 17 rows above the staff and climbs further only for high notes.
    return std::min(staffTop - 17, staffTop + StaffPositionOffset(hi) + 12);
}

void DrawTupletBracket(DrawingPrimitives* device, Group* group, int staffTop, int clefOffset,
                       const BeamInfo& beam) {
    Item* first = FirstMember(group);
    Item* last = LastMember(group);
    const int lx = first->x + 2;
    const int rx = last->x + static_cast<int>(last->Width()) - 2;
    int ly, ry, hook;
    if (group->layout.drawBeam) {
        // Mirrored about the first chord's middle, on the far side of the notes.
        Chord* chord = nullptr;
        // A drawn beam implies at least two chords, so this search finds one.
        group->ForEachMember([&](Item* m) {
            if (!chord && m->Kind() == ItemKind::Chord) chord = static_cast<Chord*>(m);
        });
        const int middle =
            (chord->HighestVoice().pitch + chord->LowestVoice().pitch) / 2 + clefOffset;
        const double centre = staffTop + HeadTop(middle) + 4;
        const bool down = group->layout.stemsDown != 0;
        // The bracket runs parallel to the beam, as far from the first chord's middle as
        // the beam is, so it follows the notes as the beam does.
        const double left = 2 * centre - beam.LineAt(staffTop, lx);
        // With the centre at 60 and a beam running from 90 to 96, the bracket runs from 30 to 36.
        const double right = left + beam.LineAt(staffTop, rx) - beam.LineAt(staffTop, lx);
        ly = static_cast<int>(left);
        ry = static_cast<int>(right);
        // Both ends move out together where either would crowd the staff.
        const bool crowds =
            down ? std::max(ly, ry) > staffTop - 22 : std::min(ly, ry) < staffTop + 42;
        if (crowds) {
            ly += down ? -16 : 16;
            ry += down ? -16 : 16;
        }
        // Notes beyond the staff may reach it still: it moves on until it clears them.
        const int shortfall = BracketShortfall(group, staffTop, clefOffset, down, lx, ly, rx, ry);
        ly += down ? -shortfall : shortfall;
        ry += down ? -shortfall : shortfall;
        hook = down ? 3 : -3;
    } else {
        // Without a beam each end finds its own height from its own item, and the bracket lies
        // above the staff whichever way the stems point.
        ly = BracketEndWithoutBeam(first, staffTop, clefOffset);
        ry = BracketEndWithoutBeam(last, staffTop, clefOffset);
        hook = 3;
    }
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%d", group->tupledCount);
    const int tw = device->TextExtent(TEXT_STYLE_MEDIUM, text, length);
    const int mx = (lx + rx) / 2;
    const int my = (ly + ry) / 2;
    auto yAt = [&](int x) { return BracketHeightAt(lx, ly, rx, ry, x); };
    // Leaves 4 pixels on each side of the number: a width of 10 centred at 100 opens the bracket
    // from 91 to 109.
    const int gapLeft = mx - tw / 2 - 4;
    const int gapRight = mx + tw / 2 + 4;
    device->Line(LINE_PLAIN, lx, ly, lx, ly + hook);
    // Two strokes one row apart give the thickness that BracketShortfall allows for.
    for (int d = 0; d < 2; ++d) {
        device->Line(LINE_PLAIN, lx, ly + d, gapLeft, yAt(gapLeft) + d);
        device->Line(LINE_PLAIN, gapRight, yAt(gapRight) + d, rx, ry + d);
    }
    device->Line(LINE_PLAIN, rx, ry, rx, ry + hook);
    device->TextOut(TEXT_STYLE_MEDIUM, mx - tw / 2, my + 3, text, length);
}

}  // namespace

std::int32_t SharedUnitWidth(Group* group, int givenWidth, std::uint32_t* shortestOut) {
    std::uint32_t total = 0;
    long long fixed = 0;
    group->ForEachMember([&](Item* m) {
        const std::uint32_t length = m->Length();
        if (length == 0) {
            // Untimed items keep their natural width, and timed ones keep room for their
            // accidentals; only the remainder is shared by length.
            fixed += m->Width();
        } else {
            total += length;
            fixed += AccidentalRoom(m);
        }
    });
    const std::uint32_t shortest = ShortestMemberLength(group);
    if (shortestOut) *shortestOut = shortest;
    // Without timed members there is nothing to divide by, so a fixed unit is returned.
    if (total == 0) return 11;
    // Width 200 with 20 fixed and lengths 24, 24, 48 gives 180 * 24 / 96 = 45, hence slots of 45,
    // 45 and 90. When the fixed parts exceed the width the unit is held at 1, and the members then
    // run past the given width.
    const long long unit = (givenWidth - fixed) * static_cast<long long>(shortest) / total;
    return static_cast<std::int32_t>(std::max(unit, 1LL));
}

void InvalidateMemberLayouts(Group* group) {
    group->ForEachMember([](Item* m) {
        if (m->Kind() != ItemKind::Group) return;
        Group* inner = static_cast<Group*>(m);
        // Group::Draw checks only the flag and the width, yet the layout also depends on the clef
        // offset, so a clef change needs this reset. The outer group's own flag is left alone.
        inner->layoutValid = 0;
        InvalidateMemberLayouts(inner);
    });
}

int DrawMembers(Group* group, DrawingPrimitives* device, int x, int staffTop, int clefOffset,
                int givenWidth, MemberDrawing& how) {
    std::uint32_t shortest = 0;
    const std::int32_t unit = SharedUnitWidth(group, givenWidth, &shortest);
    // Beamed and tupled groups already have their unit from LayOutBeam.
    if (group->Kind() == ItemKind::Bar || group->type == GROUP_ORDINARY)
        group->layout.unitWidth = unit;
    const int groupX = x;
    const int count = MemberCount(group);
    int index = 0;
    group->ForEachMember([&](Item* m) {
        const std::uint32_t length = m->Length();
        BeamInfo* beam = nullptr;
        if (how.beam && m->Kind() == ItemKind::Chord) {
            beam = how.beam;
            // Position counts every member, so a chord next to an untimed item at either end is
            // still a middle one.
            beam->middle = index > 0 && index < count - 1;
            // All chords share this object, and one without voices returns before writing to it;
            // the reset keeps the previous chord's stem from being recorded again.
            beam->onBeam = false;
        }
        ++index;
        if (length == 0) {
            if (m->Kind() == ItemKind::Text && static_cast<Text*>(m)->position == TEXT_BAR_LABEL) {
                // The bar label hangs 15 pixels left of the group's start and takes no room.
                m->Draw(device, groupX - 15, staffTop, clefOffset, 0, nullptr);
                return;
            }
            const int natural = static_cast<int>(m->Width());
            m->Draw(device, x, staffTop, clefOffset, natural, nullptr);
            if (m->Kind() == ItemKind::Clef)
                clefOffset = static_cast<Clef*>(m)->info->drawingOffset;
            x += natural;
            return;
        }
        int slot = SlotWidth(length, unit, shortest) + static_cast<int>(AccidentalRoom(m));
        int at = x;
        // The next member's place is fixed before any shift, so moving a long chord does not
        // disturb its followers.
        x += slot;
        if (m->Kind() == ItemKind::Chord) {
            Chord* chord = static_cast<Chord*>(m);
            if (chord->Type() >= 4 && slot > static_cast<int>(chord->accidentalWidth) + 13) {
                // Long chords in roomy slots move in from the left edge, by 3 pixels for a slot of
                // 15 and by 4 from 20 upwards. The slot shrinks by the same amount, so its end
                // stays put for the ledger lines.
                const int shift = slot < 21 ? slot / 5 : 4;
                at += shift;
                slot -= shift;
            }
            if (how.graceSpacing && chord->Type() < 4) x += 3;
        }
        m->Draw(device, at, staffTop, clefOffset, slot, beam);
        // Only chords that stayed on the beam and have a type below 4 are joined; beyond the
        // capacity, stems are still drawn but not recorded.
        if (beam && beam->onBeam && how.stems && static_cast<Chord*>(m)->Type() < 4 &&
            how.stemCount < how.stemCapacity) {
            how.stems[how.stemCount++] = BeamStem{
                beam->stemX, beam->beamY, static_cast<Chord*>(m)->Type(), slot, beam->stemUp};
        }
    });
    return x;
}

std::int32_t Group::Draw(DrawingPrimitives* device, int x, int staffTop, int clefOffset,
                         int givenWidth, BeamInfo*) {
    this->x = static_cast<std::int16_t>(x);
    // A beamed, tupled or grace group of one is drawn as its bare member, without beam or bracket.
    if (type != GROUP_ORDINARY && MemberCount(this) == 1 && first) {
        ItemAt(first)->Draw(device, x, staffTop, clefOffset, givenWidth, nullptr);
        return givenWidth;
    }
    MemberDrawing how;
    if (type == GROUP_ORDINARY) {
        DrawMembers(this, device, x, staffTop, clefOffset, givenWidth, how);
        return givenWidth;
    }
    if (type == GROUP_GRACE) {
        how.graceSpacing = true;
        DrawMembers(this, device, x, staffTop, clefOffset, givenWidth, how);
        return givenWidth;
    }
    // Beamed, and tupled (a tuplet of nothing is drawn as a plain beamed group).
    if (!layoutValid || allottedWidth != givenWidth) {
        LayOutBeam(this, clefOffset, givenWidth);
        allottedWidth = givenWidth;
        layoutValid = 1;
    }
    BeamInfo beam;
    beam.groupX = x;
    beam.slope = layout.slope;
    beam.intercept = layout.intercept;
    beam.drawBeam = layout.drawBeam != 0;
    // Owns the storage that how.stems points into, so it must outlive DrawMembers and DrawBeams.
    // Without a drawn beam it is empty, and a capacity of 0 turns recording off.
    std::vector<BeamStem> stems(layout.drawBeam ? MAX_BEAMED_CHORDS : 0);
    // Chords still get the line when no beam will be drawn; it then sets their stem directions and
    // ends, and they add their own flags.
    how.beam = layout.hasBeam ? &beam : nullptr;
    how.stems = stems.data();
    how.stemCapacity = static_cast<int>(stems.size());
    DrawMembers(this, device, x, staffTop, clefOffset, givenWidth, how);
    if (layout.drawBeam) DrawBeams(device, how.stems, how.stemCount, layout.slope);
    if (type == GROUP_TUPLED && tupledLength != 0 && tupledCount != 0)
        DrawTupletBracket(device, this, staffTop, clefOffset, beam);
    return givenWidth;
}

}  // namespace vell::notation
