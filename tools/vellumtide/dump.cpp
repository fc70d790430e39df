// vellumtide dump: a MIDI file as the sequencer reads it, one event a line.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "midi/file.h"
#include "midi/track.h"
#include "tools/vellumtide/commands.h"
#include "tools/vellumtide/song.h"

namespace vell::tool {

namespace {

struct DumpOptions {
    bool showDurations = false;  // note-ons carry durations (one-point tracks)
    std::string file;
};

char* PutHex(char* p, unsigned byte) {
    static const char digits[] = "0123456789ABCDEF";
    *p++ = digits[(byte >> 4) & 0xF];
    *p++ = digits[byte & 0xF];
    return p;
}

// Right-aligned in `width` columns; 32-bit arithmetic, two digits a step. Writes at most
// width + 20 bytes.
char* PutNum(char* p, long long v, int width) {
    static const char pairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    const bool negative = v < 0;
    unsigned long long u = negative ? 0ULL - static_cast<unsigned long long>(v) : v;
    int length = 1;
    for (unsigned long long rest = u; rest >= 10; rest /= 10) ++length;
    if (negative) ++length;
    for (int pad = width - length; pad > 0; --pad) *p++ = ' ';
    char* d = p + length;
    while (u >= 100) {
        const unsigned pair = static_cast<unsigned>(u % 100) * 2;
        u /= 100;
        *--d = pairs[pair + 1];
        *--d = pairs[pair];
    }
    if (u >= 10) {
        *--d = pairs[u * 2 + 1];
        *--d = pairs[u * 2];
    } else {
        *--d = static_cast<char>('0' + u);
    }
    if (negative) *--d = '-';
    return p + length;
}

// Lines are formatted straight into one buffer: a million events must print in well
// under a second, and the formatting is most of the work.
class Output {
public:
    explicit Output(std::FILE* out) : out_(out), p_(buffer_) {}
    ~Output() { Flush(); }
    Output& Str(const char* s) {
        while (*s) Char(*s++);
        return *this;
    }
    Output& Char(char c) {
        Room(1);
        *p_++ = c;
        return *this;
    }
    Output& Num(long long v, int width = 0) {
        Commit(PutNum(Reserve(static_cast<std::size_t>(width) + 24), v, width));
        return *this;
    }
    Output& Hex(unsigned byte) {
        static const char digits[] = "0123456789ABCDEF";
        Room(2);
        *p_++ = digits[(byte >> 4) & 0xF];
        *p_++ = digits[byte & 0xF];
        return *this;
    }
    void EndLine() { Char('\n'); }
    // Room for n bytes written through the pointer returned, then handed back to Commit.
    // A local pointer lets the compiler keep it in a register across the byte stores.
    char* Reserve(std::size_t n) {
        Room(n);
        return p_;
    }
    void Commit(char* end) { p_ = end; }
    void Flush() {
        std::fwrite(buffer_, 1, static_cast<std::size_t>(p_ - buffer_), out_);
        std::fflush(out_);
        p_ = buffer_;
    }

private:
    void Room(std::size_t n) {
        if (p_ + n > buffer_ + sizeof buffer_) Flush();
    }
    std::FILE* out_;
    char buffer_[1 << 16];
    char* p_;
};

bool IsTextMeta(std::uint8_t type) {
    return type >= META_TEXT && type <= META_CUE_POINT;
}

void PrintMetaData(Output& out, const MidiEvent* e) {
    const int length = e->length;
    if (IsTextMeta(e->metaType)) {
        out.Str(" \"");
        for (int i = 0; i < length; ++i) {
            const unsigned char c = e->data[i];
            if (c == '"' || c == '\\') {
                out.Char('\\').Char(static_cast<char>(c));
            } else if (c < 0x20 || c >= 0x7F) {
                out.Str("\\x").Hex(c);
            } else {
                out.Char(static_cast<char>(c));
            }
        }
        out.Char('"');
        return;
    }
    for (int i = 0; i < length; ++i) out.Char(' ').Hex(e->data[i]);
}

int DataBytes(std::uint8_t status) {
    const std::uint8_t kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

// Absolute tick, delta from the event before, status, then the data bytes, or the meta
// type and its text or bytes. Note-ons show their duration when the track has them.
void PrintTrackEvents(Output& out, ListNode* track, bool showDurations) {
    std::int64_t previous = 0;
    for (ListNode* n = track; n; n = n->next) {
        const MidiEvent* e = LIST_Payload<MidiEvent>(n);
        char* p = out.Reserve(128);  // the longest channel-event line, and a meta's head
        p = PutNum(p, e->time, 10);
        *p++ = ' ';
        p = PutNum(p, e->time - previous, 8);
        *p++ = ' ';
        *p++ = ' ';
        p = PutHex(p, e->status);
        *p++ = ' ';
        previous = e->time;
        if (e->status == MIDI_META) {
            out.Commit(PutHex(p, e->metaType));
            PrintMetaData(out, e);
            out.EndLine();
            continue;
        }
        p = PutHex(p, e->data1);
        if (DataBytes(e->status) == 2) {
            *p++ = ' ';
            p = PutHex(p, e->data2);
        }
        if (showDurations && (e->status & 0xF0) == 0x90) {
            std::memcpy(p, "  dur ", 6);
            p = PutNum(p + 6, e->duration, 0);
        }
        *p++ = '\n';
        out.Commit(p);
    }
}

bool ParseOptions(const Args& args, DumpOptions* options) {
    for (const std::string& a : args) {
        if (a == "--one-point") {
            options->showDurations = true;
            continue;
        }
        if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "vellumtide dump: unknown option `%s'\n", a.c_str());
            return false;
        }
        if (!options->file.empty()) {
            std::fprintf(stderr, "vellumtide dump: one file at a time\n");
            return false;
        }
        options->file = a;
    }
    if (options->file.empty()) {
        std::fprintf(stderr, "usage: vellumtide dump [--one-point] FILE.mid\n");
        return false;
    }
    return true;
}

}  // namespace

int CommandDump(const Args& args) {
    DumpOptions options;
    if (!ParseOptions(args, &options)) return 2;

    MidiHeader header{};
    MidiFile* file = Midi_FileOpen(options.file.c_str(), &header, MIDI_FILE_READ);
    if (!file) return 1;  // the library has said why on the error stream

    Output out(stdout);
    out.Str("format ")
        .Num(header.format)
        .Str(", ")
        .Num(header.numTracks)
        .Str(" tracks, division ")
        .Num(header.division);
    out.EndLine();
    unsigned tracksRead = 0;
    long long eventsRead = 0;
    for (; tracksRead < header.numTracks; ++tracksRead) {
        if (Midi_FileSkipToNextChunk(file, "MTrk") != 0) break;
        ListNode* track = Midi_FileReadTrack(file);
        long long events = 0;  // a list's own length is 16 bits
        for (ListNode* n = track; n; n = n->next) ++events;
        eventsRead += events;
        Midi_TrackAggregateDeltas(track);
        if (options.showDurations) Midi_TrackConvertToOnePointRepre(track);
        long long shown = 0;
        for (ListNode* n = track; n; n = n->next) ++shown;
        out.Str("track ").Num(tracksRead + 1).Str(", ").Num(shown).Str(" events");
        out.EndLine();
        PrintTrackEvents(out, track, options.showDurations);
        LIST_DestroyList(track);
    }
    out.Flush();
    const bool damaged = file->damaged || tracksRead < header.numTracks;
    Midi_FileClose(file);
    if (!damaged) return 0;
    ReportDamagedInput("dump", options.file.c_str(), tracksRead, header.numTracks, eventsRead);
    return EXIT_DAMAGED_INPUT;
}

}  // namespace vell::tool
