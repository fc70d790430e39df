// The MusicXML writer: the formatted bars of each stave become the measures of its part.
// Each measure is built as a small document and printed at once, so a long score never
// stands in memory as one tree.
#include <algorithm>
#include <numeric>
#include <pugixml.hpp>

#include "notation/musicxml.h"
#include "notation/musicxml_parts.h"

namespace vell::notation {

namespace {

// Caps the divisions (16 per unit step) so that every duration stays well inside what
// readers hold; tuplets beyond it are written with durations rounded.
constexpr std::uint64_t MAX_UNIT_FACTOR = 65536;

// Indexed by the type number that a rest, chord or metronome beat reports, shortest first: 0 gives
// "64th", 4 gives "quarter".
const char* const TYPE_NAMES[DURATION_TYPES] = {"64th",    "32nd", "16th", "eighth",
                                                "quarter", "half", "whole"};

// Leaves score-partwise open on purpose: the header and the parts follow as separate prints, and
// WriteMusicXml writes the closing tag last.
const char PROLOGUE[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
    "<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 4.0 Partwise//EN\" "
    "\"http://www.musicxml.org/dtds/partwise.dtd\">\n"
    "<score-partwise version=\"4.0\">\n";

// Lets pugixml print straight into the sink. It keeps a reference, so the sink has to outlive it.
class SinkWriter : public pugi::xml_writer {
public:
    explicit SinkWriter(MusicXmlSink& sink) : sink(sink) {}
    void write(const void* data, std::size_t size) override {
        sink.Write(static_cast<const char*>(data), size);
    }

private:
    MusicXmlSink& sink;
};

// `depth` is the indentation in tabs. A print hands over all its bytes before it returns, so
// prints and PutText calls reach the sink in the order they are made.
void Print(pugi::xml_node node, pugi::xml_writer& out, unsigned depth) {
    node.print(out, "\t", pugi::format_indent, pugi::encoding_utf8, depth);
}

// Goes past pugixml, so nothing is escaped: fit for literal markup and part ids, not for text from
// the score.
void PutText(pugi::xml_writer& out, const char* text) {
    out.write(text, std::char_traits<char>::length(text));
}

// Staves count from 0 and ids from 1, so stave 0 is "P1". The part list and the part elements both
// take their ids from here, as they have to match.
std::string PartId(int stave) {
    std::string id = "P";
    id += std::to_string(stave + 1);
    return id;
}

// Every tuplet's members get whole durations when a unit step is this many divisions.
std::uint64_t UnitFactor(Score* score) {
    // Starts at 1, which is enough for a score without tuplets, and takes in all staves so that
    // the parts share one value for divisions.
    std::uint64_t factor = 1;
    for (int s = 0; s < score->staveCount; ++s) {
        for (ListNode* n = score->staves[s]; n; n = n->next) {
            Item* item = ItemAt(n);
            if (item->Kind() != ItemKind::Group) continue;
            auto* group = static_cast<Group*>(item);
            if (group->type != GROUP_TUPLED) continue;
            const std::uint64_t length = group->Length();
            std::uint64_t sum = 0;
            group->ForEachMember([&](Item* m) { sum += ItemLength(m); });
            if (length == 0 || sum == 0) continue;
            // Members of 8 + 8 + 8 in a tuplet of 16 give 24 / gcd(16, 24) = 3: with 3 divisions
            // per step the tuplet lasts 48 and each member 16.
            const std::uint64_t needed = sum / std::gcd(length, sum);
            // The least common multiple serves the earlier tuplets as well: 3 and then 5 give 15.
            // A tuplet that would push it over the cap is passed over, and later ones may still
            // join; Squeeze rounds for those left out.
            const std::uint64_t joint = std::lcm(factor, needed);
            if (joint <= MAX_UNIT_FACTOR) factor = joint;
        }
    }
    return factor;
}

// Takes the first clef found in the stave, even one that stands after notes, and index 0 when
// there is none.
int FirstClefIndex(ListNode* stave) {
    for (ListNode* n = stave; n; n = n->next)
        if (ItemAt(n)->Kind() == ItemKind::Clef) return static_cast<Clef*>(ItemAt(n))->clef;
    return 0;
}

void AppendKey(pugi::xml_node attributes, const Key* key) {
    // MusicXML counts fifths upward for sharps and downward for flats, so three flats become -3.
    const int count = key->info->count;
    attributes.append_child("key").append_child("fifths").text().set(key->info->sharps ? count
                                                                                       : -count);
}

// The default is recognised by its address, not its value, so a 4/4 that is an object of its own
// is shown.
void AppendTime(pugi::xml_node attributes, const TimeSignature* time) {
    pugi::xml_node node = attributes.append_child("time");
    // Where a stave has none, 4/4 is in force without being shown.
    if (time == DefaultTimeSignature()) node.append_attribute("print-object") = "no";
    node.append_child("beats").text().set(time->numerator);
    node.append_child("beat-type").text().set(time->denominator);
}

void AppendClef(pugi::xml_node attributes, int index) {
    // The order follows the model's clef index, so a new clef record needs its row at the same
    // place.
    static const struct {
        const char* sign;
        int line;
    } clefs[CLEF_RECORDS] = {{"G", 2}, {"C", 4}, {"C", 3}, {"F", 4}};
    // An index outside the table is written as the G clef rather than read past the end.
    if (index < 0 || index >= CLEF_RECORDS) index = 0;
    pugi::xml_node node = attributes.append_child("clef");
    node.append_child("sign").text().set(clefs[index].sign);
    node.append_child("line").text().set(clefs[index].line);
}

void AppendBarline(pugi::xml_node measure, int style, bool left) {
    pugi::xml_node barline = measure.append_child("barline");
    barline.append_attribute("location") = left ? "left" : "right";
    // Whatever is not a double bar is taken for a repeat, so callers must keep BAR_PLAIN out, as
    // WriteBar does.
    const bool repeat = style != BAR_DOUBLE;
    barline.append_child("bar-style")
        .text()
        .set(!repeat ? "light-light"
             : left  ? "heavy-light"
                     : "light-heavy");
    if (repeat)
        barline.append_child("repeat").append_attribute("direction") =
            left ? "forward" : "backward";
}

// True when the bar's one timed top-level item is a rest as long as the bar's time. A second timed
// item makes the count 2 and the answer false, even if a rest was seen.
bool IsMeasureRest(Bar* bar) {
    int timed = 0;
    Rest* rest = nullptr;
    for (ListNode* n = bar->first; n; n = NextTopLevel(n)) {
        Item* item = ItemAt(n);
        if (item->IsTimed()) {
            ++timed;
            if (item->Kind() == ItemKind::Rest) rest = static_cast<Rest*>(item);
        }
        // The walk steps over a group's members, so it never stands on a bar end that is the last
        // member of a group. Comparing the group's last node as well stops it there instead of
        // running on into the next bar.
        ListNode* end = item->Kind() == ItemKind::Group && static_cast<Group*>(item)->last
                            ? static_cast<Group*>(item)->last
                            : n;
        if (n == bar->last || end == bar->last) break;
    }
    return timed == 1 && rest && rest->length == bar->timeSignature->barLength;
}

// What the members of a group share: grace, the squeeze of a tuplet and its beams.
struct GroupContext {
    // The context lives for one WriteGroup call and is handed to each member in turn. Its running
    // values depend on the members being written in order, once each.
    Group* group = nullptr;
    bool grace = false;
    // A tuplet: its members' lengths (sum) are squeezed into its own length.
    bool squeezed = false;
    std::uint64_t target = 0;  // the tuplet's length in divisions
    // The members' lengths added up, in unit steps and before squeezing; `done` counts through the
    // same lengths as members are written.
    std::uint64_t sum = 0;
    std::uint64_t done = 0;
    // Divisions handed out so far, which is where the next member begins inside the tuplet.
    std::uint64_t written = 0;
    // The written ratio: `actual` notes in the time of `normal`. Both stay 0 when the members have
    // no length, and AppendTimeModification then writes nothing.
    std::uint64_t actual = 0;
    std::uint64_t normal = 0;
    bool bracket = false;
    // The first and last chord or rest among the members, compared by address to place the
    // tuplet's start and stop. Clefs and other items between them do not count.
    const Item* firstTimed = nullptr;
    const Item* lastTimed = nullptr;
    std::vector<ChordBeams> beams;
    std::size_t nextBeam = 0;

    // Rounded at each member's end, so the members always add up to the tuplet.
    std::uint64_t Squeeze(std::uint32_t length) {
        // With a target of 100 and three members of length 1, the ends fall at 33, 66 and 100, so
        // the durations are 33, 33 and 34. Rounding each member by itself would give 99. The
        // product is taken in 128 bits so that it cannot overflow before the division.
        done += length;
        const std::uint64_t upTo =
            static_cast<std::uint64_t>(static_cast<unsigned __int128>(done) * target / sum);
        const std::uint64_t duration = upTo > written ? upTo - written : 0;
        written = upTo;
        // A share that rounds down to nothing still gets one division, since MusicXML wants a
        // positive duration.
        return std::max<std::uint64_t>(duration, 1);
    }
    // Looks at the next unused entry alone, so chords must be asked for in the order of the list.
    // A chord without beams gets null and leaves the position where it was. The pointer leads into
    // `beams`, which must not change while it is in use.
    const ChordBeams* BeamsOf(const Chord* chord) {
        if (nextBeam < beams.size() && beams[nextBeam].chord == chord) return &beams[nextBeam++];
        return nullptr;
    }
};

// The tuplet ratio: the model's count of notes where it fits, else the lengths'.
void SetRatio(GroupContext& ctx, std::uint64_t length, std::uint64_t count) {
    // The sum must not be 0 here; SetUpTuplet returns before that. A count of 3 with length 16 and
    // sum 24 gives 3 * 16 / 24 = 2, so 3 in the time of 2. A count of 5 gives 80 / 24, which is
    // not whole, and falls through to the lengths.
    if (count > 0 && (count * length) % ctx.sum == 0 && count * length / ctx.sum > 0) {
        ctx.actual = count;
        ctx.normal = count * length / ctx.sum;
        return;
    }
    // The bare lengths in lowest terms: 24 squeezed into 16 has the divisor 8 and becomes 3 in the
    // time of 2.
    const std::uint64_t g = std::gcd(length, ctx.sum);
    ctx.actual = ctx.sum / g;
    ctx.normal = length / g;
}

// Writes the measures of one stave from first to last. What was last written (clef, key, time) and
// the clef that sounds carry over from bar to bar, so bars cannot be written out of order or
// singly.
class PartWriter {
public:
    PartWriter(Score* score, int stave, std::uint64_t unit, int measures, pugi::xml_writer& out)
        : score(score), stave(stave), unit(unit), measures(measures), out(out) {}

    void Write() {
        // Planned for the whole stave before any bar is written, because a slur or hairpin may end
        // bars later and its number has to be the same at both ends.
        spans = PlanSpans(score->staves[stave]);
        soundingClef = FirstClefIndex(score->staves[stave]);
        // The bars this stave really has; `measures` is the count for the longest stave, and the
        // difference is made up with fillers.
        const int bars = score->formats[stave].barsFormatted;
        ListNode* node = score->bars;
        for (int j = 0; j < measures; ++j) {
            measure = document.append_child("measure");
            measure.append_attribute("number") = j + 1;
            // The list of bars is shared by the staves, so a node may hold no bar for this one,
            // and the list may also run out first. Both cases lead to a filler.
            Bar* bar = node ? BarData(node)->bars[stave] : nullptr;
            if (bar)
                WriteBar(bar, j, BarData(node)->startStyles[stave], BarData(node)->endStyles[stave],
                         j + 1 == bars);
            else
                WriteFiller(j);
            Print(measure, out, 2);
            // Dropping the printed measure keeps the document at one measure. The handle in
            // `measure` is dead from here until the next round sets it.
            document.remove_child(measure);
            node = node ? node->next : nullptr;
        }
    }

private:
    Score* score;
    int stave;
    std::uint64_t unit;
    int measures;
    pugi::xml_writer& out;
    pugi::xml_document document;
    pugi::xml_node measure;
    SpanPlan spans;
    // The clef index from which pitches are worked out. It is kept apart from writtenClef because
    // a clef inside a tuplet is written where it stands without changing how the notes sound.
    int soundingClef = 0;
    // What the part last stated, held by address. WriteStartAttributes compares against these so
    // that a bar repeats nothing already in force.
    const Clef* writtenClef = nullptr;
    const Key* writtenKey = nullptr;
    const TimeSignature* writtenTime = nullptr;
    // A time signature met after notes takes effect from the next bar.
    const TimeSignature* laterTime = nullptr;
    // Scratch space for WriteChord, kept between chords to reuse its memory. The pointers lead
    // into the current chord's voices and mean nothing after it.
    std::vector<std::pair<const Voice*, WrittenPitch>> heads;

    // The order of the steps is the order in the XML: left barline, attributes, the items, a late
    // time signature, right barline.
    void WriteBar(Bar* bar, int j, int startStyle, int endStyle, bool lastBar) {
        if (startStyle != BAR_PLAIN) AppendBarline(measure, startStyle, true);
        // Clefs and keys before the bar's first note are written with its attributes.
        const Clef* leadingClef = nullptr;
        const Key* leadingKey = nullptr;
        // A first pass that stops at the first timed item. If several clefs or keys stand before
        // it, the last one wins.
        ForEachTopLevel(bar, [&](Item* item) {
            if (item->IsTimed()) return false;
            if (item->Kind() == ItemKind::Clef) leadingClef = static_cast<Clef*>(item);
            if (item->Kind() == ItemKind::Key) leadingKey = static_cast<Key*>(item);
            return true;
        });
        // Without a leading clef or key the ones in force are passed. Where these are the objects
        // already written, nothing comes out.
        WriteStartAttributes(j, leadingKey ? leadingKey : bar->keyInForce, bar->timeSignature,
                             leadingClef ? leadingClef : bar->clefInForce);
        // A time signature noted in the bar before is dropped here, as this bar's own
        // timeSignature has just been dealt with.
        laterTime = nullptr;
        const bool measureRest = IsMeasureRest(bar);
        bool leading = true;
        bool timedMet = false;
        ForEachTopLevel(bar, [&](Item* item) {
            // Uses the same IsTimed test as the first pass, so both agree on which items are
            // leading; otherwise a clef could be written twice or not at all.
            leading = leading && !item->IsTimed();
            timedMet = timedMet || item->IsTimed();
            const ItemKind kind = item->Kind();
            if (leading && (kind == ItemKind::Clef || kind == ItemKind::Key ||
                            kind == ItemKind::TimeSignature)) {
                // The attributes already cover these items. What is left is a hairpin end they may
                // hold and, for a clef, the change of sound from this point on.
                WedgesBefore(item);
                if (kind == ItemKind::Clef) soundingClef = static_cast<Clef*>(item)->clef;
            } else if (kind == ItemKind::Group) {
                WriteGroup(static_cast<Group*>(item));
            } else {
                WriteItem(item, nullptr, measureRest);
            }
            return true;
        });
        // A bar of no notes (the end of a stave, or a stave of texts alone) is silent, as
        // long as its time, so that every reader finds a voice in it.
        if (!timedMet) AppendSilentBar();
        // The stave's last bar has no successor to take up the time signature, so it is written
        // here. Fillers after it read writtenTime and so get the new length.
        if (lastBar && laterTime && laterTime != writtenTime) {
            AppendTime(measure.append_child("attributes"), laterTime);
            writtenTime = laterTime;
        }
        if (endStyle != BAR_PLAIN) AppendBarline(measure, endStyle, false);
    }

    // Visits the bar's top-level items while `visit` answers true.
    template <class F>
    void ForEachTopLevel(Bar* bar, F visit) {
        for (ListNode* n = bar->first; n; n = NextTopLevel(n)) {
            Item* item = ItemAt(n);
            if (!visit(item)) return;
            // A group that holds the bar's last node ends the visit just as that node would.
            ListNode* end = item->Kind() == ItemKind::Group && static_cast<Group*>(item)->last
                                ? static_cast<Group*>(item)->last
                                : n;
            if (n == bar->last || end == bar->last) return;
        }
    }

    // A bar index at which this stave has ended: silent, and as long as its time.
    void WriteFiller(int j) {
        // A stave with no bars at all still has to state its divisions, key, time and clef in the
        // first measure. Later fillers inherit them.
        if (j == 0) WriteStartAttributes(j, DefaultKey(), DefaultTimeSignature(), DefaultClef());
        AppendSilentBar();
    }

    void AppendSilentBar() {
        // writtenTime is still null when no time signature has been given yet, hence the default.
        const TimeSignature* time = writtenTime ? writtenTime : DefaultTimeSignature();
        pugi::xml_node note = measure.append_child("note");
        note.append_attribute("print-object") = "no";
        note.append_child("rest").append_attribute("measure") = "yes";
        // The length is in unit steps: a bar of 64 steps with 3 divisions per step lasts 192. The
        // minimum of 1 keeps the duration positive.
        note.append_child("duration")
            .text()
            .set(static_cast<unsigned long long>(std::max<std::uint32_t>(time->barLength, 1) *
                                                 unit));
    }

    // The steps run divisions, key, time, clef because MusicXML fixes that order inside
    // attributes.
    void WriteStartAttributes(int j, const Key* key, const TimeSignature* time, const Clef* clef) {
        pugi::xml_node attributes;
        // Creates the element at its first use, so a bar in which nothing changes gets no empty
        // attributes.
        auto get = [&] {
            if (!attributes) attributes = measure.append_child("attributes");
            return attributes;
        };
        // Stated once, in the first measure, and in force for the rest of the part. It counts
        // divisions per crotchet, hence the crotchet's length in steps times the factor.
        if (j == 0)
            get()
                .append_child("divisions")
                .text()
                .set(static_cast<unsigned long long>(CROTCHET_LENGTH * unit));
        // The comparison is by address: another key object is written even if it names the same
        // key. A null key is passed over.
        if (key && (j == 0 || key != writtenKey)) {
            AppendKey(get(), key);
            writtenKey = key;
        }
        if (time && (j == 0 || time != writtenTime)) {
            AppendTime(get(), time);
            writtenTime = time;
        }
        if (clef && (j == 0 || clef != writtenClef)) {
            AppendClef(get(), clef->clef);
            writtenClef = clef;
        }
    }

    void WriteGroup(Group* group) {
        // Hairpin ends held by the group itself come before its first member; those held by
        // members are written by WriteItem.
        WedgesBefore(group);
        GroupContext ctx;
        ctx.group = group;
        ctx.grace = group->type == GROUP_GRACE;
        if (group->type == GROUP_TUPLED) SetUpTuplet(ctx, group);
        ctx.beams = GroupBeams(group);
        // The tuplet's sums and the beams have to be ready before this walk, since each member
        // draws on them as it is written.
        group->ForEachMember([&](Item* m) { WriteItem(m, &ctx, false); });
        // A tuplet of no notes still takes its time.
        if (ctx.squeezed && ctx.sum == 0)
            AppendRest(ctx.target, 0, false, false, true, nullptr, nullptr);
    }

    // Measures the tuplet before any member is written, because Squeeze divides by the full sum
    // from the first member on.
    void SetUpTuplet(GroupContext& ctx, Group* group) {
        const std::uint64_t length = group->Length();
        // A tuplet of no length takes no time, as grace notes do.
        if (length == 0) {
            ctx.grace = true;
            return;
        }
        ctx.squeezed = true;
        // The length taken in the bar, which the members' squeezed durations fill between them.
        ctx.target = length * unit;
        int members = 0;
        group->ForEachMember([&](Item* m) {
            ++members;
            ctx.sum += ItemLength(m);
            if (m->Kind() == ItemKind::Rest || m->Kind() == ItemKind::Chord) {
                if (!ctx.firstTimed) ctx.firstTimed = m;
                ctx.lastTimed = m;
            }
        });
        // Members without length leave no ratio to work out, and SetRatio would divide by zero.
        // WriteGroup then fills the time with a hidden rest.
        if (ctx.sum == 0) return;
        SetRatio(ctx, length, static_cast<std::uint16_t>(group->tupledCount));
        // One member alone gets no bracket, nor does a tuplet whose count is 0.
        ctx.bracket = group->tupledCount != 0 && members > 1;
    }

    void WriteItem(Item* item, GroupContext* ctx, bool measureRest) {
        // Has to come before the item's own notes, as a direction applies at the point in the
        // measure where it stands.
        WedgesBefore(item);
        switch (item->Kind()) {
            case ItemKind::Chord:
                WriteChord(static_cast<Chord*>(item), ctx);
                break;
            case ItemKind::Rest: {
                auto* rest = static_cast<Rest*>(item);
                // A rest of no time has nothing to say in MusicXML.
                if (ctx && ctx->grace) break;
                // Duration moves the tuplet's running position on, so it is asked once for this
                // rest.
                AppendRest(Duration(rest->length, ctx), rest->Type(), rest->Dotted(), measureRest,
                           false, ctx, rest);
                break;
            }
            case ItemKind::Clef: {
                auto* clef = static_cast<Clef*>(item);
                // A clef in the middle of a bar gets an attributes element of its own, so that it
                // takes effect at this spot.
                AppendClef(measure.append_child("attributes"), clef->clef);
                writtenClef = clef;
                // The MIDI export reads a tuplet's notes in the clef it started in.
                if (!ctx || ctx->group->type != GROUP_TUPLED) soundingClef = clef->clef;
                break;
            }
            case ItemKind::Key:
                AppendKey(measure.append_child("attributes"), static_cast<Key*>(item));
                writtenKey = static_cast<Key*>(item);
                break;
            case ItemKind::TimeSignature:
                // Noted, not written: WriteBar puts it out at the end if this is the stave's last
                // bar.
                laterTime = static_cast<TimeSignature*>(item);
                break;
            case ItemKind::Text:
                WriteWords(static_cast<Text*>(item));
                break;
            case ItemKind::Metronome:
                WriteMetronome(static_cast<Metronome*>(item),
                               !ctx || ctx->group->type != GROUP_TUPLED);
                break;
            default:
                break;
        }
    }

    // Plain items last their length times the factor. In a tuplet every call advances the context,
    // so a second call for the same item would take the next member's share.
    std::uint64_t Duration(std::uint32_t length, GroupContext* ctx) {
        return ctx && ctx->squeezed ? ctx->Squeeze(length) : length * unit;
    }

    pugi::xml_node AppendDirection(const char* placement) {
        pugi::xml_node direction = measure.append_child("direction");
        direction.append_attribute("placement") = placement;
        return direction;
    }

    void WriteWords(Text* text) {
        const bool below = text->position == TEXT_BELOW || text->position == TEXT_BELOW_ITALIC;
        pugi::xml_node direction = AppendDirection(below ? "below" : "above");
        pugi::xml_node words = direction.append_child("direction-type").append_child("words");
        if (text->position == TEXT_ABOVE_LARGE) {
            words.append_attribute("font-size") = "large";
            words.append_attribute("font-weight") = "bold";
        }
        if (text->position == TEXT_BELOW_ITALIC) words.append_attribute("font-style") = "italic";
        // A missing string is written as empty words. XmlSafeText settles which characters may
        // stand; pugixml escapes the markup signs when it prints.
        words.text().set(XmlSafeText(text->string ? text->string : "").c_str());
    }

    void WriteMetronome(Metronome* mark, bool mayGiveTempo) {
        pugi::xml_node direction = AppendDirection("above");
        pugi::xml_node metronome =
            direction.append_child("direction-type").append_child("metronome");
        metronome.append_child("beat-unit").text().set(TYPE_NAMES[mark->beat.Type()]);
        if (mark->beat.Dotted()) metronome.append_child("beat-unit-dot");
        metronome.append_child("per-minute").text().set(static_cast<unsigned>(mark->setting));
        // Only the first stave's marks set the tempo, in crotchets per minute, as in MIDI.
        const std::uint32_t crotchets = std::uint32_t{mark->setting} * mark->beatLength / 16u;
        // A setting of 120 on a beat of 8 steps gives 120 * 8 / 16 = 60 crotchets. The division
        // rounds down, and a result of 0 is left out, being no tempo.
        if (stave == 0 && mayGiveTempo && crotchets > 0)
            direction.append_child("sound").append_attribute("tempo") = crotchets;
    }

    void WedgesBefore(const Item* item) {
        if (spans.wedges.empty()) return;
        const auto found = spans.wedges.find(item);
        if (found == spans.wedges.end()) return;
        // PlanSpans puts stops before starts at one item, so a hairpin that ends where another
        // begins is closed first and may pass on its number.
        for (const SpanEnd& end : found->second) {
            pugi::xml_node wedge =
                AppendDirection("below").append_child("direction-type").append_child("wedge");
            wedge.append_attribute("type") = !end.start                         ? "stop"
                                             : end.kind == INDICATION_CRESCENDO ? "crescendo"
                                                                                : "diminuendo";
            wedge.append_attribute("number") = end.number;
        }
    }

    // Tells readers how the written note type relates to the squeezed duration. It belongs after
    // type, dots and accidental and before beams and notations, so callers must append in that
    // order.
    void AppendTimeModification(pugi::xml_node note, const GroupContext* ctx) {
        if (!ctx || !ctx->squeezed || ctx->sum == 0) return;
        pugi::xml_node modification = note.append_child("time-modification");
        modification.append_child("actual-notes")
            .text()
            .set(static_cast<unsigned long long>(ctx->actual));
        modification.append_child("normal-notes")
            .text()
            .set(static_cast<unsigned long long>(ctx->normal));
    }

    // The tuplet's bracket opens on its first note or rest and closes on its last.
    template <class GetNotations>
    void AppendTupletEnd(GetNotations notations, const GroupContext* ctx, const Item* item) {
        // With a single chord or rest, or none, the two ends are the same and no tuplet is marked.
        if (!ctx || !ctx->squeezed || ctx->firstTimed == ctx->lastTimed) return;
        const bool start = item == ctx->firstTimed;
        if (!start && item != ctx->lastTimed) return;
        pugi::xml_node tuplet = notations().append_child("tuplet");
        tuplet.append_attribute("type") = start ? "start" : "stop";
        if (!start) return;
        tuplet.append_attribute("bracket") = ctx->bracket ? "yes" : "no";
        tuplet.append_attribute("show-number") = ctx->bracket ? "actual" : "none";
        if (ctx->bracket)
            tuplet.append_child("tuplet-actual")
                .append_child("tuplet-number")
                .text()
                .set(static_cast<int>(ctx->group->tupledCount));
    }

    // Serves for real rests and for hidden silence, such as a chord with no writable head or a
    // tuplet of no length in its members. Passing no item leaves out the note type.
    void AppendRest(std::uint64_t duration, int type, bool dotted, bool wholeBar, bool hidden,
                    GroupContext* ctx, const Item* item) {
        pugi::xml_node note = measure.append_child("note");
        if (hidden) note.append_attribute("print-object") = "no";
        pugi::xml_node rest = note.append_child("rest");
        if (wholeBar) rest.append_attribute("measure") = "yes";
        note.append_child("duration").text().set(static_cast<unsigned long long>(duration));
        // A whole-bar rest gets no type, since its duration is that of the bar, which need not
        // match any one note value.
        if (!wholeBar && item) {
            note.append_child("type").text().set(TYPE_NAMES[type]);
            if (dotted) note.append_child("dot");
        }
        AppendTimeModification(note, ctx);
        pugi::xml_node notations;
        AppendTupletEnd(
            [&] {
                if (!notations) notations = note.append_child("notations");
                return notations;
            },
            ctx, item);
    }

    void WriteChord(Chord* chord, GroupContext* ctx) {
        const bool grace = ctx && ctx->grace;
        // Taken before the heads are known, as is the beam below, so that the tuplet and the beam
        // list move on even when the chord ends up with no head.
        const std::uint64_t duration = grace ? 0 : Duration(chord->length, ctx);
        const ChordBeams* beams = ctx ? ctx->BeamsOf(chord) : nullptr;
        heads.clear();
        for (int v = 0; v < chord->voiceCount; ++v) {
            WrittenPitch pitch;
            // A voice without a writable pitch is left out, and the remaining heads close up: the
            // first of them carries the beams and slurs.
            if (WrittenPitchOf(chord->voices[v], soundingClef, &pitch))
                heads.emplace_back(&chord->voices[v], pitch);
        }
        if (heads.empty()) {
            // No head to show: the time passes all the same.
            if (!grace)
                AppendRest(duration, chord->Type(), chord->Dotted(), false, true, ctx, chord);
            return;
        }
        for (std::size_t i = 0; i < heads.size(); ++i) {
            const Voice& voice = *heads[i].first;
            const WrittenPitch& pitch = heads[i].second;
            // The children are appended in the order MusicXML prescribes for a note, from grace
            // down to notations; moving one makes the file invalid.
            pugi::xml_node note = measure.append_child("note");
            if (grace) note.append_child("grace");
            // Marks the head as sounding together with the one before it; without it the heads
            // would follow one another in time.
            if (i > 0) note.append_child("chord");
            pugi::xml_node p = note.append_child("pitch");
            const char step[2] = {pitch.step, 0};
            p.append_child("step").text().set(step);
            if (pitch.alter != 0) p.append_child("alter").text().set(pitch.alter);
            p.append_child("octave").text().set(pitch.octave);
            if (!grace)
                note.append_child("duration").text().set(static_cast<unsigned long long>(duration));
            // A chord in the middle of a tied chain has both, stop first. These ties concern the
            // sound; the drawn ones are added in AppendNotations.
            if (chord->tiedBack) note.append_child("tie").append_attribute("type") = "stop";
            if (chord->tiedForward) note.append_child("tie").append_attribute("type") = "start";
            note.append_child("type").text().set(TYPE_NAMES[chord->Type()]);
            if (chord->Dotted()) note.append_child("dot");
            // Concerns the printed sign alone. The alter above carries the sound, whether or not a
            // sign is shown.
            if (const char* accidental = ShownAccidentalName(voice.shown))
                note.append_child("accidental").text().set(accidental);
            AppendTimeModification(note, ctx);
            // Beams go on the first head for the whole chord. Level 0 in the array is beam number
            // 1.
            if (i == 0 && beams)
                for (int level = 0; level < 4; ++level)
                    if (beams->levels[level]) {
                        pugi::xml_node beam = note.append_child("beam");
                        beam.append_attribute("number") = level + 1;
                        beam.text().set(beams->levels[level]);
                    }
            AppendNotations(note, chord, ctx, i == 0);
        }
    }

    void AppendNotations(pugi::xml_node note, Chord* chord, GroupContext* ctx, bool first) {
        pugi::xml_node notations;
        // The element appears when something first needs it, and whatever follows goes into the
        // same one.
        auto get = [&] {
            if (!notations) notations = note.append_child("notations");
            return notations;
        };
        if (chord->tiedBack) get().append_child("tied").append_attribute("type") = "stop";
        if (chord->tiedForward) get().append_child("tied").append_attribute("type") = "start";
        // Ties belong to every head; slurs, tuplet ends and marks belong to the chord and would be
        // doubled if each head had them.
        if (!first) return;
        if (!spans.slurs.empty()) {
            const auto found = spans.slurs.find(chord);
            if (found != spans.slurs.end())
                for (const SpanEnd& end : found->second) {
                    pugi::xml_node slur = get().append_child("slur");
                    slur.append_attribute("type") = end.start ? "start" : "stop";
                    slur.append_attribute("number") = end.number;
                }
        }
        AppendTupletEnd(get, ctx, chord);
        AppendMarks(get, chord->marks);
    }

    template <class GetNotations>
    static void AppendMarks(GetNotations notations, std::uint32_t marks) {
        // Eight marks, one per bit. Without this early return nothing would be written either;
        // higher bits have no meaning here.
        if (!(marks & 0xFF)) return;
        pugi::xml_node articulations, ornaments;
        auto articulation = [&](const char* name) {
            // Marks of one family share an element: bits 0x01 and 0x04 together give one
            // articulations holding a staccato and an accent.
            if (!articulations) articulations = notations().append_child("articulations");
            return articulations.append_child(name);
        };
        auto ornament = [&](const char* name) {
            if (!ornaments) ornaments = notations().append_child("ornaments");
            return ornaments.append_child(name);
        };
        // As the marks' pictures read: a dot, a line, >, ^, rf, tr, a turn and a fermata.
        if (marks & 0x01) articulation("staccato");
        if (marks & 0x02) articulation("tenuto");
        if (marks & 0x04) articulation("accent");
        if (marks & 0x08) articulation("strong-accent").append_attribute("type") = "up";
        if (marks & 0x10) notations().append_child("dynamics").append_child("rf");
        if (marks & 0x20) ornament("trill-mark");
        if (marks & 0x40) ornament("turn");
        if (marks & 0x80) notations().append_child("fermata").append_attribute("type") = "upright";
    }
};

void WriteHeader(Score* score, const std::string& title, pugi::xml_writer& out) {
    pugi::xml_document header;
    // XmlSafeText also turns a zero byte into a space, so c_str() does not cut the title short.
    header.append_child("work").append_child("work-title").text().set(XmlSafeText(title).c_str());
    header.append_child("identification")
        .append_child("encoding")
        .append_child("software")
        .text()
        .set("Vellumtide");
    pugi::xml_node list = header.append_child("part-list");
    for (int s = 0; s < score->staveCount; ++s) {
        const std::string id = PartId(s);
        const std::string name = XmlSafeText(score->staveNames[s]);
        pugi::xml_node part = list.append_child("score-part");
        part.append_attribute("id") = id.c_str();
        part.append_child("part-name").text().set(name.c_str());
        // Every stave sounds on the first channel with the default program, as in MIDI.
        const std::string instrument = id + "-I1";
        // The midi-instrument below refers to this element by its id, so the two must stay the
        // same string.
        pugi::xml_node score_instrument = part.append_child("score-instrument");
        score_instrument.append_attribute("id") = instrument.c_str();
        score_instrument.append_child("instrument-name").text().set(name.c_str());
        pugi::xml_node midi = part.append_child("midi-instrument");
        midi.append_attribute("id") = instrument.c_str();
        // MusicXML counts channels and programs from 1, so these are the first of each.
        midi.append_child("midi-channel").text().set(1);
        midi.append_child("midi-program").text().set(1);
    }
    // The header's elements have no common root in this document. They are printed one by one at
    // depth 1, inside the score-partwise that the prologue opened.
    for (pugi::xml_node child : header.children()) Print(child, out, 1);
}

}  // namespace

// Formats every stave, writes prologue, header and parts, then undoes the formatting. All output
// goes to the sink as it is made.
void WriteMusicXml(Score* score, const std::string& title, MusicXmlSink& sink) {
    SinkWriter out(sink);
    // At least one measure, so that a score with empty staves still gives each part something to
    // hold.
    int measures = 1;
    for (int s = 0; s < score->staveCount; ++s) {
        // All staves are formatted before any is written: parts of a partwise score need equal
        // numbers of measures, and that number is known after the last stave.
        FormatStave(score, s, -1);
        measures = std::max(measures, static_cast<int>(score->formats[s].barsFormatted));
    }
    // Worked out once, after formatting, from the items as the parts will write them.
    const std::uint64_t unit = UnitFactor(score);
    PutText(out, PROLOGUE);
    WriteHeader(score, title, out);
    for (int s = 0; s < score->staveCount; ++s) {
        PutText(out, ("\t<part id=\"" + PartId(s) + "\">\n").c_str());
        PartWriter(score, s, unit, measures, out).Write();
        PutText(out, "\t</part>\n");
    }
    PutText(out, "</score-partwise>\n");
    // As after saving: split parts rejoined, the bars formed again when next needed.
    for (int s = 0; s < score->staveCount; ++s) {
        // Has to wait until the last part is out, because the writers read the formatted bars that
        // are given up here.
        RejoinStave(&score->staves[s]);
        ResetStaveFormatting(score, s);
    }
}

}  // namespace vell::notation
