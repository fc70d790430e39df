// Notation items: what a stave list holds. Each list node carries one item pointer;
// an item belongs to exactly one node.
#pragma once

#include <cstdint>
#include <cstdio>

#include "midi/list.h"
#include "notation/duration.h"
#include "notation/tables.h"

namespace vell::notation {

class DrawingPrimitives;
struct BeamInfo;
class Chord;
class Group;
class Item;

enum class ItemKind : std::uint8_t {
    Item = 0,
    Metronome = 1,
    Clef = 2,
    Key = 3,
    Text = 4,
    TimedItem = 5,
    Rest = 6,
    Group = 7,
    TimeSignature = 8,
    Chord = 9,
    Bar = 10,
};

enum GroupType : std::int16_t {
    GROUP_ORDINARY = 0,
    GROUP_BEAMED = 1,
    GROUP_TUPLED = 2,
    GROUP_GRACE = 3,
};

enum TextPosition : std::int16_t {
    TEXT_ABOVE = 0,
    TEXT_ABOVE_LARGE = 1,
    TEXT_BAR_LABEL = 2,
    TEXT_BELOW = 3,
    TEXT_BELOW_ITALIC = 4,
};

enum IndicationKind : std::int16_t {
    INDICATION_SLUR = 0,
    INDICATION_CRESCENDO = 1,
    INDICATION_DECRESCENDO = 2,
};

enum BarStyle : std::int16_t {
    BAR_PLAIN = 0,
    BAR_DOUBLE = 1,
    BAR_REPEAT = 2,
};

// One end of a slur or hairpin; its partner sits on the other end's item.
struct Indication {
    std::int16_t kind;
    std::uint8_t isStart;
    Indication* partner;
    std::int16_t x;
    std::int16_t y;
    Item* owner;  // so that either end can take the pair away
};

// Stave list nodes.
ListNode* NewItemNode(Item* item);
inline Item* ItemAt(const ListNode* node) {
    Item* item;
    __builtin_memcpy(&item, LIST_Data(node), sizeof item);
    return item;
}
inline void SetItemAt(ListNode* node, Item* item) {
    __builtin_memcpy(LIST_Data(node), &item, sizeof item);
}
// Links `node` directly after `position`.
void InsertNodeAfter(ListNode* node, ListNode* position);
// The node after an item, stepping over a group's members.
ListNode* NextTopLevel(ListNode* node);

class Item {
public:
    std::uint8_t kind;
    ListNode* indications = nullptr;
    std::int16_t x = 0;

    virtual std::uint32_t Width();
    virtual Chord* AsChord();
    virtual Voice HighestVoice();
    virtual Voice LowestVoice();
    virtual std::uint32_t Length();
    virtual Item* Clone();
    virtual void Write(std::FILE* file, int indent);
    virtual void ExportMidi(ListNode** track, std::int32_t* time, int clef, Group* group);
    virtual std::int32_t Draw(DrawingPrimitives* device, int x, int staffTop, int clefOffset,
                              int givenWidth, BeamInfo* beam);
    virtual void Destroy();

    ItemKind Kind() const { return static_cast<ItemKind>(kind); }
    bool IsTimed() const {
        return Kind() == ItemKind::Rest || Kind() == ItemKind::Chord || Kind() == ItemKind::Group ||
               Kind() == ItemKind::Bar;
    }

    // Public so items can be members of others; free items through Destroy.
    virtual ~Item();

protected:
    explicit Item(ItemKind k) : kind(static_cast<std::uint8_t>(k)) {}
};

// Null-tolerant forms of the measuring operations.
std::uint32_t ItemWidth(Item* item);
std::uint32_t ItemLength(Item* item);
Chord* ItemAsChord(Item* item);
Voice ItemHighestVoice(Item* item);
Voice ItemLowestVoice(Item* item);

// Attaches a slur or hairpin from `start` to `end`.
void AddIndicationPair(Item* start, Item* end, IndicationKind kind);
int IndicationCount(const Item* item);

class TimedItem : public Item {
public:
    std::uint8_t tiedForward = 0;
    std::uint8_t tiedBack = 0;

protected:
    explicit TimedItem(ItemKind k) : Item(k) {}
};

class Chord : public TimedItem {
public:
    std::uint32_t length;
    std::uint32_t marks;
    const DurationInfo* duration;
    Voice* voices;
    std::int16_t voiceCount;
    std::uint32_t accidentalWidth = 0;

    // Takes the voice array (allocated with new[]); sorts it and drops duplicates.
    Chord(Voice* voices, int count, std::uint32_t marks, int type, bool dotted);

    // Sets a new duration, keeping voices, marks, indications and tie flags.
    void SetDuration(int type, bool dotted);
    int Type() const { return duration->type; }
    bool Dotted() const { return duration->dotted != 0; }

    std::uint32_t Width() override;
    Chord* AsChord() override;
    Voice HighestVoice() override;
    Voice LowestVoice() override;
    std::uint32_t Length() override;
    Item* Clone() override;
    std::int32_t Draw(DrawingPrimitives* device, int x, int staffTop, int clefOffset,
                      int givenWidth, BeamInfo* beam) override;
    void Write(std::FILE* file, int indent) override;
    void ExportMidi(ListNode** track, std::int32_t* time, int clef, Group* group) override;
    ~Chord() override;
};

// The room the chord's shown accidentals take before its heads: the signs of the head that
// shows most of them, side by side.
std::uint32_t ShownAccidentalWidth(const Chord& chord);
// Pixels a timed item keeps for accidentals on top of its share of a width by time: a
// chord's accidental width, a group's the sum of its members'. Grace notes take their
// natural widths whole, so a Grace group keeps none.
std::uint32_t AccidentalRoom(Item* item);

class Rest : public TimedItem {
public:
    std::uint32_t length;
    const RestInfoHalf* info;

    Rest(int type, bool dotted);
    void SetDuration(int type, bool dotted);
    int Type() const { return info->type; }
    bool Dotted() const { return info->dotted != 0; }

    std::uint32_t Width() override;
    Chord* AsChord() override;
    std::uint32_t Length() override;
    Item* Clone() override;
    std::int32_t Draw(DrawingPrimitives* device, int x, int staffTop, int clefOffset,
                      int givenWidth, BeamInfo* beam) override;
    void Write(std::FILE* file, int indent) override;
    void ExportMidi(ListNode** track, std::int32_t* time, int clef, Group* group) override;
};

class Metronome : public Item {
public:
    Chord beat;
    std::uint32_t beatLength;
    std::uint16_t setting;

    Metronome(int type, bool dotted, std::uint16_t setting);
    Item* Clone() override;
    std::int32_t Draw(DrawingPrimitives* device, int x, int staffTop, int clefOffset,
                      int givenWidth, BeamInfo* beam) override;
    void Write(std::FILE* file, int indent) override;
};

class Clef : public Item {
public:
    std::int16_t clef;
    const ClefInfo* info;

    explicit Clef(int index);
    std::uint32_t Width() override;
    Item* Clone() override;
    std::int32_t Draw(DrawingPrimitives* device, int x, int staffTop, int clefOffset,
                      int givenWidth, BeamInfo* beam) override;
    void Write(std::FILE* file, int indent) override;
};

class Key : public Item {
public:
    std::int16_t key;
    const KeyInfo* info;

    explicit Key(int index);
    std::uint32_t Width() override;
    Item* Clone() override;
    std::int32_t Draw(DrawingPrimitives* device, int x, int staffTop, int clefOffset,
                      int givenWidth, BeamInfo* beam) override;
    void Write(std::FILE* file, int indent) override;
};

class Text : public Item {
public:
    char* string;
    std::int16_t position;

    Text(const char* string, int position);
    Item* Clone() override;
    std::int32_t Draw(DrawingPrimitives* device, int x, int staffTop, int clefOffset,
                      int givenWidth, BeamInfo* beam) override;
    void Write(std::FILE* file, int indent) override;
    void ExportMidi(ListNode** track, std::int32_t* time, int clef, Group* group) override;
    ~Text() override;
};

class TimeSignature : public Item {
public:
    std::int16_t numerator;
    std::int16_t denominator;
    std::uint32_t barLength;

    TimeSignature(int numerator, int denominator);
    std::uint32_t Width() override;
    Item* Clone() override;
    std::int32_t Draw(DrawingPrimitives* device, int x, int staffTop, int clefOffset,
                      int givenWidth, BeamInfo* beam) override;
    void Write(std::FILE* file, int indent) override;
};

// Layout of a beamed or tupled group, worked out when it is drawn.
struct GroupLayout {
    std::int32_t unitWidth = 0;
    std::uint8_t stemsDown = 0;
    double slope = 0.0;
    std::int32_t intercept = 0;
    std::uint8_t hasBeam = 0;
    std::uint8_t drawBeam = 0;
};

class Group : public TimedItem {
public:
    std::int16_t type;
    ListNode* first;
    ListNode* last;
    std::int16_t tupledLength = 0;
    std::int16_t tupledCount = 0;
    GroupLayout layout;
    std::int32_t allottedWidth = 0;
    std::uint8_t layoutValid = 0;

    Group(int type, ListNode* first, ListNode* last);

    std::uint32_t Width() override;
    Chord* AsChord() override;
    Voice HighestVoice() override;
    Voice LowestVoice() override;
    std::uint32_t Length() override;
    Item* Clone() override;
    std::int32_t Draw(DrawingPrimitives* device, int x, int staffTop, int clefOffset,
                      int givenWidth, BeamInfo* beam) override;
    void Write(std::FILE* file, int indent) override;

    // Top-level members in order; a member group's own members are stepped over.
    template <class F>
    void ForEachMember(F visit) {
        for (ListNode* n = first; n;) {
            Item* item = ItemAt(n);
            visit(item);
            ListNode* end = n;
            if (item->Kind() == ItemKind::Group && static_cast<Group*>(item)->last)
                end = static_cast<Group*>(item)->last;
            if (n == last || end == last) break;
            n = end->next;
        }
    }

protected:
    Group(ItemKind k, int type, ListNode* first, ListNode* last);
};

class Bar : public Group {
public:
    std::int16_t startStyle;
    std::int16_t endStyle;
    std::int32_t number;
    TimeSignature* timeSignature = nullptr;
    Clef* clefInForce = nullptr;
    Key* keyInForce = nullptr;
    std::int32_t width = 0;

    Bar(int number, int startStyle, int endStyle);

    // Natural width of the bar's contents.
    std::uint32_t Width() override;
    Item* Clone() override;
    std::int32_t Draw(DrawingPrimitives* device, int x, int staffTop, int clefOffset,
                      int givenWidth, BeamInfo* beam) override;
    void Write(std::FILE* file, int indent) override;
};

// The empty chord of a dotted semibreve that loses every "shortest" comparison.
Chord* LongestStaticChord();
Voice NeutralHighVoice();  // pitch -10
Voice NeutralLowVoice();   // pitch 20

}  // namespace vell::notation
