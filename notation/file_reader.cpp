// Reading a notation file: tokens as the format's scanf-style grammar has them, and a
// report of every step that failed.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstring>
#include <vector>

#include "notation/file.h"

namespace vell::notation {

namespace {

// Bytes of a word that are kept. ReadWord still consumes the rest, so an overlong word is not
// taken for two.
constexpr std::size_t MAX_TAG = 49;
constexpr std::size_t MAX_STRING = NOTATION_LINE_LIMIT;

// The results of the last read, shared by the whole process and replaced by the next one; a caller
// who needs them longer must copy them.
std::string errorReport;
std::string errorSummary;
std::string readWarnings;

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// What ReadItem hands to ReadItemList. Only a group fills the member pointers: they are the ends
// of an already linked chain of nodes that still has to be joined to the stave's list.
struct ReadEntry {
    Item* item;
    ListNode* membersFirst;
    ListNode* membersLast;
};

// The items go first because the nodes are the way to reach them; once the list is destroyed they
// could no longer be found.
void DestroyItemList(ListNode* first) {
    for (ListNode* n = first; n; n = n->next) ItemAt(n)->Destroy();
    LIST_DestroyList(first);
}

// Recursive descent over a text held in memory, which it does not own. The steps move pos_
// forward, and a failure is reported through Fail before false or null goes up. Callers then add a
// line of their own, so the report runs from the innermost cause outwards. There is no
// backtracking: a failed step ends the read. A step that fails frees what it had built, and its
// caller frees only what earlier steps had finished.
class Reader {
public:
    Reader(const char* text, std::size_t size) : text_(text), size_(size) {}

    Score* ReadFile();
    // Set when the read gives up at the header, so that ReadScoreFromText can tell a foreign file
    // from a damaged one.
    bool preambleFailed = false;

private:
    const char* text_;
    std::size_t size_;
    std::size_t pos_ = 0;
    int groupDepth_ = 0;

    bool AtEnd() const { return pos_ >= size_; }

    // The number in brackets is the byte offset where reading stood. An entry ends in a blank line
    // and the next one removes the last newline, so entries sit on adjacent lines and the report
    // still closes with a blank one. Messages are cut at 699 bytes, which leaves room for the
    // offset in the larger buffer. The format is argument 2 because the object itself counts as
    // argument 1.
    void Fail(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        char message[700];
        std::va_list args;
        va_start(args, format);
        std::vsnprintf(message, sizeof message, format, args);
        va_end(args);
        char entry[800];
        std::snprintf(entry, sizeof entry, "[%ld]  %s\n\n", static_cast<long>(pos_), message);
        if (errorReport.empty())
            errorReport = "\nRead Error Report\n\n";
        else
            errorReport.pop_back();
        errorReport += entry;
    }

    bool SkipSpace() {
        while (pos_ < size_ && IsSpace(text_[pos_])) ++pos_;
        return pos_ < size_;
    }

    // A scanf-style number; `what` names it in the messages.
    bool ReadNumber(int base, const char* what, long long* out) {
        if (!SkipSpace()) {
            Fail("Unexpected EOF (expecting %s)", what);
            return false;
        }
        bool negative = false;
        if (text_[pos_] == '+' || text_[pos_] == '-') {
            negative = text_[pos_] == '-';
            ++pos_;
        }
        // The prefix is skipped only when a hex digit follows; otherwise the 0 is read as the
        // number and the x is left for the next step.
        if (base == 16 && pos_ + 2 < size_ && text_[pos_] == '0' &&
            (text_[pos_ + 1] == 'x' || text_[pos_ + 1] == 'X') &&
            std::isxdigit(static_cast<unsigned char>(text_[pos_ + 2])))
            pos_ += 2;
        unsigned long long value = 0;
        bool any = false;
        while (pos_ < size_) {
            const unsigned char c = static_cast<unsigned char>(text_[pos_]);
            int digit;
            if (std::isdigit(c))
                digit = c - '0';
            else if (base == 16 && std::isxdigit(c))
                digit = std::tolower(c) - 'a' + 10;
            else
                break;
            // Once value reaches 2^40, further digits are consumed but not added. It stays below
            // 2^44, so it cannot overflow, and is still far above INT_MAX, so ReadInteger sees it
            // as too large.
            if (value < (1ull << 40)) value = value * static_cast<unsigned>(base) + digit;
            any = true;
            ++pos_;
        }
        if (!any) {
            Fail("%s (expecting %s)", AtEnd() ? "Unexpected EOF" : "Syntax Error", what);
            return false;
        }
        const long long v = static_cast<long long>(value);
        *out = negative ? -v : v;
        return true;
    }

    // Clamps instead of wrapping, so that range checks in the callers still work: 5000000000
    // becomes 2147483647 and fails a limit of SHRT_MAX.
    bool ReadInteger(std::int32_t* out) {
        long long v;
        if (!ReadNumber(10, "integer", &v)) return false;
        *out = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<std::int32_t>(v);
        return true;
    }
    bool ReadUnsigned(std::uint32_t* out) {
        long long v;
        if (!ReadNumber(10, "unsigned int", &v)) return false;
        *out = static_cast<std::uint32_t>(v);
        return true;
    }
    bool ReadHex(std::uint32_t* out) {
        long long v;
        if (!ReadNumber(16, "hex unsigned int", &v)) return false;
        *out = static_cast<std::uint32_t>(v);
        return true;
    }
    bool ReadLongHex(std::uint32_t* out) {
        long long v;
        if (!ReadNumber(16, "hex unsigned long int", &v)) return false;
        *out = static_cast<std::uint32_t>(v);
        return true;
    }
    bool ReadShort(std::int16_t* out) {
        long long v;
        if (!ReadNumber(10, "short int", &v)) return false;
        *out = static_cast<std::int16_t>(v);
        return true;
    }

    // A whitespace-delimited word; longer words are cut, and consumed whole.
    bool ReadWord(std::string* out, const char* eofMessage) {
        if (!SkipSpace()) {
            Fail("%s", eofMessage);
            return false;
        }
        out->clear();
        // SkipSpace stopped at a character that is not white space, so the word holds at least
        // one. The name comparisons over tag.size() characters rely on that, since an empty word
        // would match the first name.
        while (pos_ < size_ && !IsSpace(text_[pos_])) {
            if (out->size() < MAX_TAG) out->push_back(text_[pos_]);
            ++pos_;
        }
        return true;
    }

    bool ReadTag(std::string* out) { return ReadWord(out, "Unexpected EOF (expecting tag)"); }

    // Ignores case, unlike ReadItem, which compares its tags exactly. The word is consumed even
    // when it is the wrong one.
    bool ExpectTag(const char* word) {
        std::string tag;
        if (!ReadWord(&tag, "Unexpected EOF (expecting a tag)")) return false;
        if (strcasecmp(tag.c_str(), word) != 0) {
            Fail("Wrong tag (expecting `%s', got `%s')", word, tag.c_str());
            return false;
        }
        return true;
    }

    // The rest of the line after spaces and tabs; longer lines are cut, and consumed.
    bool ReadString(std::string* out) {
        while (pos_ < size_ && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
        // Only spaces and tabs were skipped, so an empty string before a line end stays empty and
        // the next line is not taken for it. Just the end of the text is a failure.
        if (AtEnd()) {
            Fail("Unexpected EOF (expecting a string)");
            return false;
        }
        out->clear();
        std::size_t end = pos_;
        while (end < size_ && text_[end] != '\n') ++end;
        std::size_t stop = end;
        while (stop > pos_ && text_[stop - 1] == '\r') --stop;
        // One line for each cut string, because ReadWarningSummary counts the newlines. The read
        // goes on, and the warning gives the offset at which the string starts.
        if (stop - pos_ > MAX_STRING) {
            char warning[160];
            std::snprintf(warning, sizeof warning,
                          "[%ld]  A string of %zu characters was cut to %zu\n",
                          static_cast<long>(pos_), stop - pos_, MAX_STRING);
            readWarnings += warning;
        }
        out->assign(text_ + pos_, std::min(stop - pos_, MAX_STRING));
        // Moves past the whole line, cut or not; a last line without a newline is accepted.
        pos_ = end < size_ ? end + 1 : end;
        return true;
    }

    // For a string that starts on a later line, as a rest name does: ReadString alone would stop
    // at the line end after the tag and give an empty name.
    bool SkipWhitespaceBeforeString() {
        if (!SkipSpace()) {
            Fail("Unexpected EOF");
            return false;
        }
        return true;
    }

    // Works like scanf: white space in the format stands for any run of it, or none, so files with
    // LF and with CR LF both pass. Other characters must match exactly, case included.
    bool MatchPreamble() {
        static const char format[] = "#!Vellumtide\n#\n#  Musical Notation File\n%c\n\n";
        for (const char* f = format; *f; ++f) {
            if (IsSpace(*f)) {
                SkipSpace();
            } else if (f[0] == '%' && f[1] == 'c') {
                // The %c has to be a # here; the extra step of f passes over the c.
                if (AtEnd() || text_[pos_] != '#') return false;
                ++pos_;
                ++f;
            } else {
                if (AtEnd() || text_[pos_] != *f) return false;
                ++pos_;
            }
        }
        return true;
    }

    bool ReadDuration(int* type, bool* dotted, const char* missing,
                      const char* missingAfterDotted) {
        std::string tag;
        if (!ReadTag(&tag)) {
            Fail("%s", missing);
            return false;
        }
        *dotted = false;
        if (strcasecmp(tag.c_str(), "Dotted") == 0) {
            *dotted = true;
            if (!ReadTag(&tag)) {
                Fail("%s", missingAfterDotted);
                return false;
            }
        }
        for (int t = 0; t < DURATION_TYPES; ++t) {
            // Compares only as many characters as the word has, so a shortened name is accepted
            // and goes to the lowest type that starts with it. The undotted name is used because
            // Dotted has already been consumed.
            if (strncasecmp(tag.c_str(), DurationInfoFor(t, false).name, tag.size()) == 0) {
                *type = t;
                return true;
            }
        }
        Fail("Unknown Chord Type `%s'", tag.c_str());
        return false;
    }

    Item* ReadChord();
    Item* ReadRest();
    Item* ReadText();
    Item* ReadClef();
    Item* ReadKey();
    Item* ReadMetronome();
    Item* ReadTimeSignature();
    bool ReadGroup(ReadEntry* entry);
    bool ReadItem(ReadEntry* entry);
    bool ReadItemList(std::int32_t count, ListNode** first, ListNode** last);
    bool ReadStave(std::string* name, ListNode** items);
    bool ReadBarStyles(Score* score);
};

// The order is type, marks in hex, voice count, then for each voice the pitch in decimal and the
// accidentals in hex, as Chord::Write puts them. A line ending in 0 2 3 0 5 1 has no marks and two
// voices: pitch 3 without a sign and pitch 5 with a sharp.
Item* Reader::ReadChord() {
    int type;
    bool dotted;
    if (!ReadDuration(&type, &dotted, "Couldn't read Chord Type or Dotted segment",
                      "Couldn't read Chord Type segment"))
        return nullptr;
    std::uint32_t marks;
    if (!ReadLongHex(&marks)) {
        Fail("Expected Chord Modifier segment not found");
        return nullptr;
    }
    std::int16_t count;
    if (!ReadShort(&count) || count < 0) {
        Fail("Expected Chord Voice Count segment not found");
        return nullptr;
    }
    std::vector<Voice> voices;
    for (int i = 0; i < count; ++i) {
        Voice v{0, 0, 0};
        if (!ReadShort(&v.pitch)) {
            Fail("First argument of Voice lost or corrupted");
            Fail("Too few Note Voices in Chord segment?");
            return nullptr;
        }
        std::uint32_t accidentals;
        if (!ReadHex(&accidentals)) {
            Fail("Second argument of Voice lost or corrupted");
            Fail("Too few Note Voices in Chord segment?");
            return nullptr;
        }
        v.accidentals = static_cast<std::int16_t>(accidentals);
        voices.push_back(v);
    }
    // Allocated after the last voice was read, so the failures above have no array to free. It
    // passes to the Chord; with no voices it stays null.
    Voice* array = nullptr;
    if (count > 0) {
        array = new Voice[count];
        std::memcpy(array, voices.data(), sizeof(Voice) * count);
    }
    return new Chord(array, count, marks, type, dotted);
}

// The name takes the whole line and must match in full apart from case, so names of several words
// work and shortened ones do not.
Item* Reader::ReadRest() {
    if (!SkipWhitespaceBeforeString()) {
        Fail("Unexpected EOF (expecting Rest Name segment)");
        return nullptr;
    }
    std::string name;
    if (!ReadString(&name)) {
        Fail("Couldn't read Rest Name segment");
        return nullptr;
    }
    for (int t = 0; t < REST_RECORDS; ++t)
        for (int d = 0; d < 2; ++d)
            if (strcasecmp(name.c_str(), RestInfoFor(t, d).name) == 0) return new Rest(t, d);
    Fail("Unknown Rest Name `%s'", name.c_str());
    return nullptr;
}

Item* Reader::ReadText() {
    if (!ExpectTag("String")) {
        Fail("Expected Text String segment not found");
        return nullptr;
    }
    // The string may be empty; Position must then be the next word after its line.
    std::string string;
    if (!ReadString(&string)) {
        Fail("Couldn't read Text String segment");
        return nullptr;
    }
    if (!ExpectTag("Position")) {
        Fail("Expected Text Position segment not found");
        return nullptr;
    }
    std::int32_t position;
    if (!ReadInteger(&position)) {
        Fail("Couldn't read Text Position segment");
        return nullptr;
    }
    return new Text(string.c_str(), static_cast<std::int16_t>(position));
}

// ReadItem has already taken the first Clef; the one expected here opens the line below it.
Item* Reader::ReadClef() {
    if (!ExpectTag("Clef") || !ExpectTag("Name")) {
        Fail("Expected Clef Name segment not found");
        return nullptr;
    }
    std::string tag;
    if (!ReadTag(&tag)) {
        Fail("Couldn't read Clef Name segment");
        return nullptr;
    }
    for (int c = 0; c < CLEF_RECORDS; ++c)
        if (strncasecmp(tag.c_str(), ClefTable()[c].name, tag.size()) == 0) return new Clef(c);
    Fail("Unknown Clef Name `%s'", tag.c_str());
    return nullptr;
}

// Laid out like a clef, but the name is the rest of the line and has to match in full.
Item* Reader::ReadKey() {
    if (!ExpectTag("Key") || !ExpectTag("Name")) {
        Fail("Expected Key Name segment not found");
        return nullptr;
    }
    std::string name;
    if (!ReadString(&name)) {
        Fail("Couldn't read Key Name segment");
        return nullptr;
    }
    for (int k = 0; k < KEY_RECORDS; ++k)
        if (strcasecmp(name.c_str(), KeyTable()[k].name) == 0) return new Key(k);
    Fail("Unknown Key Name `%s'", name.c_str());
    return nullptr;
}

Item* Reader::ReadMetronome() {
    int type;
    bool dotted;
    if (!ReadDuration(&type, &dotted, "Couldn't read Metronome Type or Dotted segment",
                      "Couldn't read Metronome Type segment"))
        return nullptr;
    std::uint32_t setting;
    if (!ReadUnsigned(&setting)) {
        Fail("Couldn't read Metronome Setting segment");
        return nullptr;
    }
    return new Metronome(type, dotted, static_cast<std::uint16_t>(setting));
}

Item* Reader::ReadTimeSignature() {
    if (!ExpectTag("Indication")) {
        Fail("Expected Timesig Indication segment not found");
        return nullptr;
    }
    std::int32_t numerator, denominator;
    // Bar lengths need a positive numerator and a denominator that halves to 1 within 64.
    if (!ReadInteger(&numerator) || numerator < 1 || numerator > SHRT_MAX) {
        Fail("First argument of Indication lost or corrupted");
        return nullptr;
    }
    // 64 halves six times, which is where TimeSignatureBarLength shifts by 0 and each count is 1
    // unit long.
    if (!ReadInteger(&denominator) || denominator < 1 || denominator > 64) {
        Fail("Second argument of Indication lost or corrupted");
        return nullptr;
    }
    return new TimeSignature(numerator, denominator);
}

// Expects the member count, the type word and, for a tupled group only, its length and count. The
// member count leaves out the group itself and must be at least 1, so first and last are set when
// the Group is built from them. The group's own node is made later, by ReadItemList.
bool Reader::ReadGroup(ReadEntry* entry) {
    if (groupDepth_ > 0) {
        Fail("This implementation does not support groups within groups");
        return false;
    }
    std::int32_t count;
    if (!ReadInteger(&count)) {
        Fail("Expected Group Item Count integer not found");
        return false;
    }
    if (count < 1) {
        Fail("Couldn't read Item List for Group");
        return false;
    }
    std::string tag;
    if (!ReadTag(&tag)) {
        Fail("Expected Group Type tag not found");
        return false;
    }
    int type;
    if (strcasecmp(tag.c_str(), "Beamed") == 0)
        type = GROUP_BEAMED;
    else if (strcasecmp(tag.c_str(), "Tupled") == 0)
        type = GROUP_TUPLED;
    else if (strcasecmp(tag.c_str(), "Grace") == 0)
        type = GROUP_GRACE;
    else if (strcasecmp(tag.c_str(), "Ordinary") == 0)
        type = GROUP_ORDINARY;
    else {
        Fail("Unknown Group Type tag `%s'", tag.c_str());
        return false;
    }
    std::int32_t tupledLength = 0, tupledCount = 0;
    if (type == GROUP_TUPLED) {
        // A negative length would run the group's notes backwards in time; 0 stays, as a
        // copied group carries it.
        if (!ReadInteger(&tupledLength) || tupledLength < 0 || tupledLength > 32767) {
            Fail("Expected Group Tupled Length not found");
            return false;
        }
        if (!ReadInteger(&tupledCount) || tupledCount < 0 || tupledCount > 32767) {
            Fail("Expected Group Tupled Count not found");
            return false;
        }
    }
    // Raised only around the member list and lowered before the result is looked at, so it is
    // balanced after a failure too.
    ++groupDepth_;
    ListNode *first = nullptr, *last = nullptr;
    const bool ok = ReadItemList(count, &first, &last);
    --groupDepth_;
    if (!ok) {
        Fail("Couldn't read Item List for Group");
        return false;
    }
    Group* group = new Group(type, first, last);
    group->tupledLength = static_cast<std::int16_t>(tupledLength);
    group->tupledCount = static_cast<std::int16_t>(tupledCount);
    *entry = ReadEntry{group, first, last};
    return true;
}

// Picks the reader by the tag, with case as written. The lone colon is the short chord tag that
// Chord::Write uses.
bool Reader::ReadItem(ReadEntry* entry) {
    std::string tag;
    if (!ReadTag(&tag)) {
        Fail("Expected Item Discrimination Tag not found");
        return false;
    }
    *entry = ReadEntry{nullptr, nullptr, nullptr};
    // Keeps an unknown tag apart from an item that broke off, since the two get different
    // messages.
    bool known = true;
    bool ok;
    if (tag == ":" || tag == "Chord")
        ok = (entry->item = ReadChord()) != nullptr;
    else if (tag == "Group")
        ok = ReadGroup(entry);
    else if (tag == "Rest")
        ok = (entry->item = ReadRest()) != nullptr;
    else if (tag == "Text")
        ok = (entry->item = ReadText()) != nullptr;
    else if (tag == "Clef")
        ok = (entry->item = ReadClef()) != nullptr;
    else if (tag == "Key")
        ok = (entry->item = ReadKey()) != nullptr;
    else if (tag == "Metronome")
        ok = (entry->item = ReadMetronome()) != nullptr;
    else if (tag == "TimeSignature")
        ok = (entry->item = ReadTimeSignature()) != nullptr;
    else
        known = ok = false;
    if (!known) {
        Fail("Unknown Item Discrimination Tag `%s'", tag.c_str());
        return false;
    }
    if (!ok) Fail("Couldn't read indicated %s Item", tag.c_str());
    return ok;
}

// The count is of top-level items: a group counts as one however many members it has, so a count
// of 2 with a group of three and a rest gives 5 nodes. A count of 0 gives an empty list and
// succeeds.
bool Reader::ReadItemList(std::int32_t count, ListNode** first, ListNode** last) {
    *first = *last = nullptr;
    for (std::int32_t i = 0; i < count; ++i) {
        ReadEntry entry;
        if (!ReadItem(&entry)) {
            Fail("Couldn't read as many Items as expected");
            // The list holds the members of finished groups as well, so this one call reaches them
            // too.
            DestroyItemList(*first);
            *first = *last = nullptr;
            return false;
        }
        ListNode* node = NewItemNode(entry.item);
        if (*last)
            InsertNodeAfter(node, *last);
        else
            *first = node;
        *last = node;
        // A group's members follow its own node.
        if (entry.membersFirst) {
            (*last)->next = entry.membersFirst;
            // Both directions are joined, and last moves on to the final member so that the next
            // item lands behind the whole group.
            entry.membersFirst->prev = *last;
            *last = entry.membersLast;
        }
    }
    return true;
}

// Frees nothing on failure: ReadItemList is the last step and clears up after itself, so items is
// null by then.
bool Reader::ReadStave(std::string* name, ListNode** items) {
    if (!ExpectTag("Name")) {
        Fail("Expected Stave Name segment not found");
        return false;
    }
    if (!ReadString(name)) {
        Fail("Couldn't read Stave Name");
        return false;
    }
    if (!ExpectTag("Items")) {
        Fail("Expected Number-of-Items Counter not found");
        return false;
    }
    std::int32_t count;
    if (!ReadInteger(&count) || count < 0) {
        Fail("Couldn't read Number-of-Items Counter value");
        return false;
    }
    ListNode* last;
    if (!ReadItemList(count, items, &last)) {
        Fail("Couldn't read Item List for contents of Stave");
        return false;
    }
    return true;
}

// Reads lines such as Bar 4 starts with Double until it meets End; text after End is not looked
// at. A score without bar styles has End at once.
bool Reader::ReadBarStyles(Score* score) {
    for (;;) {
        std::string tag;
        if (!ReadTag(&tag)) {
            Fail("End or Bar Style marker apparently missing");
            return false;
        }
        if (strcasecmp(tag.c_str(), "End") == 0) return true;
        if (strcasecmp(tag.c_str(), "Bar") != 0) {
            Fail("Unexpected tag `%s' (expecting `Bar')", tag.c_str());
            return false;
        }
        std::int32_t number;
        if (!ReadInteger(&number)) {
            Fail("Couldn't read Bar Style number segment");
            return false;
        }
        if (!ReadTag(&tag)) {
            Fail("Bar Style discrimination marker not found");
            return false;
        }
        bool starts;
        if (strcasecmp(tag.c_str(), "starts") == 0)
            starts = true;
        else if (strcasecmp(tag.c_str(), "ends") == 0)
            starts = false;
        else {
            Fail("Unknown Bar Style discrimination marker");
            return false;
        }
        if (!ExpectTag("with") || !ReadTag(&tag)) {
            Fail("Bar Style segment partly missing or corrupted");
            return false;
        }
        // Any word other than Double counts as a repeat.
        const int style = strcasecmp(tag.c_str(), "Double") == 0 ? BAR_DOUBLE : BAR_REPEAT;
        // A line with a negative number is read in full and then ignored, without failing the
        // file.
        if (number >= 0) SetBarStyle(score, number, starts, style);
    }
}

// Collects the lists of all staves before a score exists, because CreateScore takes them together.
// Until then a failure frees them here; afterwards it goes through DestroyScore.
Score* Reader::ReadFile() {
    if (!MatchPreamble()) {
        preambleFailed = true;
        Fail("File Identifier Preamble missing or corrupted");
        return nullptr;
    }
    if (!ExpectTag("Staves")) {
        Fail("Expected Number-of-Staves Counter not found");
        return nullptr;
    }
    std::int32_t staveCount;
    if (!ReadInteger(&staveCount) || staveCount < 1 || staveCount > SHRT_MAX) {
        Fail("Couldn't read Number-of-Staves Counter value");
        return nullptr;
    }
    std::vector<ListNode*> lists;
    std::vector<std::string> names;
    for (std::int32_t s = 0; s < staveCount; ++s) {
        std::string name;
        ListNode* items = nullptr;
        if (!ReadStave(&name, &items)) {
            // The stave that failed has no list left to free, so only the finished ones remain.
            for (ListNode* list : lists) DestroyItemList(list);
            return nullptr;
        }
        lists.push_back(items);
        names.push_back(name);
    }
    Score* score = CreateScore(staveCount, lists.data());
    for (std::int32_t s = 0; s < staveCount; ++s) SetStaveName(score, s, names[s].c_str());
    if (!ReadBarStyles(score)) {
        DestroyScore(score, true);
        return nullptr;
    }
    return score;
}

}  // namespace

// Clears the three texts first: Fail puts its heading only into an empty report, and warnings from
// an earlier file would be counted again. Warnings can be present after a successful read.
Score* ReadScoreFromText(const char* text, std::size_t size) {
    errorReport.clear();
    readWarnings.clear();
    errorSummary.clear();
    Reader reader(text, size);
    Score* score = reader.ReadFile();
    if (!score)
        errorSummary = reader.preambleFailed ? "File is not a Vellumtide notation file."
                                             : "Cannot load file, sorry.";
    return score;
}

Score* ReadScore(std::FILE* file) {
    std::string text;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    // Asked before fclose, after which the stream may not be used.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        readWarnings.clear();
        // No Reader has run, so the report is set here in the same layout, replacing that of an
        // earlier read.
        errorReport = "\nRead Error Report\n\n[0]  File error while consuming whitespace\n\n";
        errorSummary = "Cannot load file, sorry.";
        return nullptr;
    }
    return ReadScoreFromText(text.data(), text.size());
}

const std::string& ReadErrorReport() {
    return errorReport;
}
const std::string& ReadErrorSummary() {
    return errorSummary;
}

const std::string& ReadWarnings() {
    return readWarnings;
}

std::string ReadWarningSummary() {
    // A warning holds a single newline, at its end, so the newlines count the cut strings: 2 gives
    // "2 texts longer than 498 characters were cut to that length."
    const long cut = std::count(readWarnings.begin(), readWarnings.end(), '\n');
    if (cut == 0) return std::string();
    char line[160];
    std::snprintf(line, sizeof line, "%ld %s longer than %zu characters %s cut to that length.",
                  cut, cut == 1 ? "text" : "texts", MAX_STRING, cut == 1 ? "was" : "were");
    return line;
}

}  // namespace vell::notation
