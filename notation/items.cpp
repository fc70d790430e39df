/*
 * Implements the items a stave list carries: how they are created, measured, cloned and destroyed,
 * and how slurs and hairpins tie two of them together. Measuring works through virtual calls: a
 * group or bar walks its members with ForEachMember, asks each for width, length, chord or extreme
 * voices, and combines the answers, starting from neutral values that lose the comparisons.
 * Bar::Width builds on all of this to turn musical time into pixels. Rests and empty groups answer
 * with shared chords, so a chord obtained from AsChord must not be destroyed by its caller.
 */
#include "notation/items.h"

#include <cstring>

#include "notation/drawing.h"

namespace vell::notation {

// ---- stave list nodes ----

ListNode* NewItemNode(Item* item) {
    // The payload is one item pointer, copied in by SetItemAt; the item itself lives outside the
    // node.
    ListNode* node = LIST_NewList(static_cast<std::uint16_t>(LIST_LINK_SIZE + sizeof(Item*)));
    SetItemAt(node, item);
    return node;
}

// Position must not be null. The node's own links are overwritten, so it must not be linked
// elsewhere. position->next is changed last because the lines before still read the old successor.
void InsertNodeAfter(ListNode* node, ListNode* position) {
    node->prev = position;
    node->next = position->next;
    if (position->next) position->next->prev = node;
    position->next = node;
}

ListNode* NextTopLevel(ListNode* node) {
    Item* item = ItemAt(node);
    if (item->Kind() == ItemKind::Group) {
        Group* group = static_cast<Group*>(item);
        // A group's members follow it in the same list, so the next top-level node comes after its
        // last member. A group without a last member is passed like a plain item.
        if (group->last) return group->last->next;
    }
    return node->next;
}

// ---- drawing device ----

namespace {
// Null until SetCurrentDrawing is called; TimeSignature::Width copes with that by taking the text
// width as 0.
DrawingPrimitives* currentDrawing = nullptr;
}

DrawingPrimitives* CurrentDrawing() {
    return currentDrawing;
}
void SetCurrentDrawing(DrawingPrimitives* device) {
    currentDrawing = device;
}

// ---- indications ----

namespace {

// Steps back from the payload to its node, which works because the record starts LIST_LINK_SIZE
// bytes into it. Use it just for records made by AppendIndication.
ListNode* IndicationNode(Indication* record) {
    return reinterpret_cast<ListNode*>(reinterpret_cast<char*>(record) - LIST_LINK_SIZE);
}

void RemoveIndicationRecord(Indication* record) {
    ListNode* node = IndicationNode(record);
    Item* owner = record->owner;
    // If the record heads its owner's list, the head must move on before the node is removed, or
    // the owner would keep pointing at it.
    if (owner && owner->indications == node) owner->indications = node->next;
    LIST_Remove(node);
}

Indication* AppendIndication(Item* item, IndicationKind kind, bool isStart) {
    ListNode* node = LIST_NewList(static_cast<std::uint16_t>(LIST_LINK_SIZE + sizeof(Indication)));
    Indication* record = LIST_Payload<Indication>(node);
    *record = Indication{kind, static_cast<std::uint8_t>(isStart), nullptr, 0, 0, item};
    if (item->indications)
        LIST_Nconc(item->indications, node);
    else
        item->indications = node;
    return record;
}

}  // namespace

// The partners hold plain pointers to each other's records, so a record must not be moved or
// removed without its partner being told. Item's destructor relies on these links.
void AddIndicationPair(Item* start, Item* end, IndicationKind kind) {
    Indication* a = AppendIndication(start, kind, true);
    Indication* b = AppendIndication(end, kind, false);
    a->partner = b;
    b->partner = a;
}

int IndicationCount(const Item* item) {
    int count = 0;
    for (ListNode* n = item->indications; n; n = n->next) ++count;
    return count;
}

// ---- Item ----

Item::~Item() {
    // A slur or hairpin cannot keep one end: take each partner record with ours.
    while (indications) {
        Indication* record = LIST_Payload<Indication>(indications);
        Indication* partner = record->partner;
        // Both partner links are cleared before either record goes. Each pass removes the head
        // record of this item, so the loop ends even when both ends of a slur sit on the same
        // item.
        record->partner = nullptr;
        if (partner) {
            partner->partner = nullptr;
            RemoveIndicationRecord(partner);
        }
        RemoveIndicationRecord(record);
    }
}

std::uint32_t Item::Width() {
    return 0;
}
Chord* Item::AsChord() {
    return LongestStaticChord();
}
Voice Item::HighestVoice() {
    return NeutralHighVoice();
}
Voice Item::LowestVoice() {
    return NeutralLowVoice();
}
std::uint32_t Item::Length() {
    return 0;
}
Item* Item::Clone() {
    return nullptr;
}
void Item::Write(std::FILE*, int) {}
void Item::ExportMidi(ListNode**, std::int32_t*, int, Group*) {}
std::int32_t Item::Draw(DrawingPrimitives*, int, int, int, int, BeamInfo*) {
    return 0;
}
// Requires an item made with new. An item embedded in another, such as a metronome's beat chord,
// goes with its holder instead.
void Item::Destroy() {
    delete this;
}

// In these five functions a null item measures like a plain Item: no width, no time, the longest
// chord and the neutral voices.
std::uint32_t ItemWidth(Item* item) {
    return item ? item->Width() : 0;
}
std::uint32_t ItemLength(Item* item) {
    return item ? item->Length() : 0;
}
Chord* ItemAsChord(Item* item) {
    return item ? item->AsChord() : LongestStaticChord();
}
Voice ItemHighestVoice(Item* item) {
    return item ? item->HighestVoice() : NeutralHighVoice();
}
Voice ItemLowestVoice(Item* item) {
    return item ? item->LowestVoice() : NeutralLowVoice();
}

Voice NeutralHighVoice() {
    return Voice{-10, 0, 0};
}
Voice NeutralLowVoice() {
    return Voice{20, 0, 0};
}

// Made on first use and shared by all callers, so it must be neither changed nor destroyed.
Chord* LongestStaticChord() {
    static Chord* chord = new Chord(nullptr, 0, 0, 6, true);
    return chord;
}

// ---- Rest ----

Rest::Rest(int type, bool dotted) : TimedItem(ItemKind::Rest) {
    SetDuration(type, dotted);
}

void Rest::SetDuration(int type, bool dotted) {
    // Type() and Dotted() read through info, so this one pointer carries the rest's whole
    // duration; length is a copy that must be renewed with it.
    info = &RestInfoFor(type, dotted);
    length = DurationLength(info->type, info->dotted);
}

std::uint32_t Rest::Width() {
    return info->width;
}
std::uint32_t Rest::Length() {
    return length;
}

// Rests of equal duration share one cached chord, made on first request. The slot is twice the
// type, plus one if dotted: type 4 dotted uses slot 9. Duration, marks and accidental width are
// reset on each call, so changes left by an earlier user do not leak into the next measurement.
Chord* Rest::AsChord() {
    static Chord* chords[DURATION_RECORDS] = {};
    const int index = 2 * Type() + (Dotted() ? 1 : 0);
    if (!chords[index]) chords[index] = new Chord(nullptr, 0, 0, Type(), Dotted());
    Chord* chord = chords[index];
    chord->SetDuration(Type(), Dotted());
    chord->marks = 0;
    chord->accidentalWidth = 0;
    return chord;
}

Item* Rest::Clone() {
    return new Rest(Type(), Dotted());
}

// ---- Metronome, Clef, Key, Text, TimeSignature ----

namespace {
// Allocated afresh with new[] because the Chord constructor takes the array over.
Voice* MetronomeBeatVoice() {
    return new Voice[1]{Voice{3, 0, 0}};
}
}  // namespace

// beatLength is initialised from beat, which works because beat is declared before it in the
// class.
Metronome::Metronome(int type, bool dotted, std::uint16_t setting)
    : Item(ItemKind::Metronome),
      beat(MetronomeBeatVoice(), 1, 0, type, dotted),
      beatLength(beat.length),
      setting(setting) {}

Item* Metronome::Clone() {
    return new Metronome(beat.Type(), beat.Dotted(), setting);
}

Clef::Clef(int index) : Item(ItemKind::Clef), clef(static_cast<std::int16_t>(index)) {
    info = ClefInfoFor(index);
    // An unknown index falls back to the info of clef 0, so info can be used for drawing and
    // measuring while clef keeps the index as given.
    if (!info) info = ClefInfoFor(0);
}

std::uint32_t Clef::Width() {
    return 27;
}
Item* Clef::Clone() {
    return new Clef(clef);
}

Key::Key(int index) : Item(ItemKind::Key), key(static_cast<std::int16_t>(index)) {
    info = KeyInfoFor(index);
    if (!info) info = KeyInfoFor(DEFAULT_KEY_INDEX);
}

std::uint32_t Key::Width() {
    // Five pixels a sign plus three: a key of four signs is 23 wide, one without signs 3.
    return 5u * static_cast<std::uint32_t>(info->count) + 3u;
}
Item* Key::Clone() {
    return new Key(key);
}

namespace {
char* CopyString(const char* s) {
    // Null becomes an empty string, so Text::string can be read without a null check.
    if (!s) s = "";
    const std::size_t n = std::strlen(s);
    char* copy = new char[n + 1];
    std::memcpy(copy, s, n + 1);
    return copy;
}
}  // namespace

Text::Text(const char* s, int position)
    : Item(ItemKind::Text), string(CopyString(s)), position(static_cast<std::int16_t>(position)) {}
Text::~Text() {
    delete[] string;
}
Item* Text::Clone() {
    return new Text(string, position);
}

// The bar length is worked out from the stored 16-bit members, which are declared, and so
// initialised, before it.
TimeSignature::TimeSignature(int n, int d)
    : Item(ItemKind::TimeSignature),
      numerator(static_cast<std::int16_t>(n)),
      denominator(static_cast<std::int16_t>(d)),
      barLength(TimeSignatureBarLength(numerator, denominator)) {}

std::uint32_t TimeSignature::Width() {
    DrawingPrimitives* device = CurrentDrawing();
    const int w = device ? device->TextExtent(TEXT_STYLE_TIMESIG, "4", 1) : 0;
    // One number of two digits is enough to make the signature wide. If "4" measures 10 pixels,
    // 4/4 takes 24 and 12/8 takes 28.
    const bool wide = numerator > 9 || denominator > 9;
    return static_cast<std::uint32_t>(wide ? 2 * w + 8 : w + 14);
}

Item* TimeSignature::Clone() {
    return new TimeSignature(numerator, denominator);
}

// ---- Group and Bar ----

Group::Group(int type, ListNode* first, ListNode* last)
    : Group(ItemKind::Group, type, first, last) {}

// Lets Bar reuse the member handling under its own kind. Methods that treat grace or tupled groups
// specially therefore check the kind as well as the type. The nodes are referred to, not owned.
Group::Group(ItemKind k, int type, ListNode* first, ListNode* last)
    : TimedItem(k), type(static_cast<std::int16_t>(type)), first(first), last(last) {}

std::uint32_t Group::Width() {
    std::uint32_t sum = 0;
    ForEachMember([&](Item* m) { sum += m->Width(); });
    return sum;
}

Chord* Group::AsChord() {
    Chord* best = LongestStaticChord();
    if (type == GROUP_GRACE && Kind() == ItemKind::Group) return best;
    ForEachMember([&](Item* m) {
        Chord* c = m->AsChord();
        // The strict comparison keeps the first of several equally short chords. Grace groups
        // answer with the longest chord, so they never set the spacing of a bar.
        if (c->Length() < best->Length()) best = c;
    });
    return best;
}

Voice Group::HighestVoice() {
    Voice best = NeutralHighVoice();
    if (type == GROUP_GRACE && Kind() == ItemKind::Group) return best;
    ForEachMember([&](Item* m) {
        Voice v = m->HighestVoice();
        if (v.pitch > best.pitch) best = v;
    });
    return best;
}

Voice Group::LowestVoice() {
    Voice best = NeutralLowVoice();
    if (type == GROUP_GRACE && Kind() == ItemKind::Group) return best;
    ForEachMember([&](Item* m) {
        Voice v = m->LowestVoice();
        if (v.pitch < best.pitch) best = v;
    });
    return best;
}

std::uint32_t Group::Length() {
    if (Kind() == ItemKind::Group) {
        if (type == GROUP_GRACE) return 0;
        // A tuplet's length is what was set for it, not its members' sum: three members of 8 with
        // tupledLength 16 count as 16.
        if (type == GROUP_TUPLED) return static_cast<std::uint16_t>(tupledLength);
    }
    std::uint32_t sum = 0;
    ForEachMember([&](Item* m) { sum += m->Length(); });
    return sum;
}

Item* Group::Clone() {
    // The copy points at the same nodes as the original; neither nodes nor member items are
    // duplicated.
    return new Group(type, first, last);
}

Bar::Bar(int number, int startStyle, int endStyle)
    : Group(ItemKind::Bar, GROUP_ORDINARY, nullptr, nullptr),
      startStyle(static_cast<std::int16_t>(startStyle)),
      endStyle(static_cast<std::int16_t>(endStyle)),
      number(number) {}

namespace {
std::uint32_t StartMargin(int style) {
    // Styles other than plain and double take the widest margin, here and in EndMargin.
    return style == BAR_PLAIN ? 3 : style == BAR_DOUBLE ? 5 : 9;
}
std::uint32_t EndMargin(int style) {
    return style == BAR_PLAIN ? 3 : style == BAR_DOUBLE ? 10 : 14;
}
}  // namespace

std::uint32_t AccidentalRoom(Item* item) {
    if (!item) return 0;
    if (item->Kind() == ItemKind::Chord) return static_cast<Chord*>(item)->accidentalWidth;
    if (item->Kind() != ItemKind::Group || item->Length() == 0) return 0;
    std::uint32_t room = 0;
    static_cast<Group*>(item)->ForEachMember([&](Item* m) { room += AccidentalRoom(m); });
    return room;
}

// Adds up fixed pixels for items without duration, tuplets and accidentals, then gives timed items
// a width in proportion to their length, scaled so that the shortest note gets enough room. An
// empty plain bar comes to 3 + 3 + 3 = 9.
std::uint32_t Bar::Width() {
    std::uint32_t total = 0;
    std::uint32_t fixed = 0;
    Chord* shortest = LongestStaticChord();
    int sameLength = 0;
    if (first) {
        ForEachMember([&](Item* item) {
            const std::uint32_t length = item->Length();
            if (length == 0) fixed += item->Width();
            if (item->Kind() == ItemKind::Group) {
                Group* group = static_cast<Group*>(item);
                group->ForEachMember([&](Item* m) {
                    if (m->Length() == 0) fixed += m->Width();
                });
                if (group->type == GROUP_TUPLED) fixed += 13;
            }
            if (length == 0) return;
            total += length;
            fixed += AccidentalRoom(item);
            // A group counts once here, through its shortest member, however many equally short
            // notes it holds.
            Chord* c = item->AsChord();
            if (c->Length() < shortest->Length()) {
                shortest = c;
                sameLength = 1;
            } else if (c->Length() == shortest->Length()) {
                ++sameLength;
            }
        });
    }
    // Accidentals have their room beside the time share, so the shortest note's share is
    // that of its head and dot, with air.
    int cw = static_cast<int>(shortest->Width() - shortest->accidentalWidth) + 3;
    // With few shortest notes the spacing is tightened: one takes 2 pixels off, two take 1, three
    // or more none.
    if (sameLength < 3) cw -= 3 - sameLength;
    const std::uint32_t per = static_cast<std::uint32_t>(cw + shortest->duration->spacing);
    // Multiplying before dividing keeps precision in whole numbers: total 64, per 20 and a
    // shortest length of 16 give 80 pixels. The divisor is that of the static chord when no timed
    // item was found.
    return fixed + total * per / shortest->Length() + StartMargin(startStyle) +
           EndMargin(endStyle) + 3;
}

// Copies number and styles; the new bar starts without members, and its signature, clef and key
// pointers are null.
Item* Bar::Clone() {
    return new Bar(number, startStyle, endStyle);
}
void Bar::Write(std::FILE*, int) {}

}  // namespace vell::notation
