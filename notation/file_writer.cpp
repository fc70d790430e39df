/*
 * Writes a score as the line-based text that the reader parses, from the header through staves and
 * bar styles to End. A stave's top-level items are walked and each puts out its own lines, a group
 * passing the work on to its members. Text goes through a formatting helper that turns newlines
 * into CR LF, except for chords, which build their line directly. Words and their order must stay
 * in step with the reader. Saving also changes the score, since staves are rejoined and reset on
 * the way.
 */
#include <charconv>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "notation/file.h"

namespace vell::notation {

namespace {

// Files are written in binary so that every line ends CR LF on any host.
void PutWithLineEnds(std::FILE* file, const char* text, std::size_t size) {
    // Expects bare newlines; a CR already standing before one would be kept and so doubled.
    const char* p = text;
    const char* end = text + size;
    while (p < end) {
        const char* newline = static_cast<const char*>(std::memchr(p, '\n', end - p));
        if (!newline) {
            std::fwrite(p, 1, end - p, file);
            return;
        }
        std::fwrite(p, 1, newline - p, file);
        std::fwrite("\r\n", 1, 2, file);
        p = newline + 1;
    }
}

void WriteText(std::FILE* file, int indent, const char* format, ...) {
    static const char tabs[] = "\t\t\t\t\t\t\t\t";
    for (; indent > 0; indent -= 8) std::fwrite(tabs, 1, indent < 8 ? indent : 8, file);
    char buffer[1024];
    std::va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) return;
    if (static_cast<std::size_t>(n) < sizeof buffer) {
        PutWithLineEnds(file, buffer, static_cast<std::size_t>(n));
        return;
    }
    // The first vsnprintf has used up args, so they are started again. n leaves out the
    // terminating zero, hence the extra byte.
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    va_start(args, format);
    std::vsnprintf(big.data(), big.size(), format, args);
    va_end(args);
    PutWithLineEnds(file, big.data(), static_cast<std::size_t>(n));
}

// The words have to be those that ReadGroup compares with.
const char* GroupTypeName(int type) {
    switch (type) {
        case GROUP_BEAMED:
            return "Beamed";
        case GROUP_TUPLED:
            return "Tupled";
        case GROUP_GRACE:
            return "Grace";
        default:
            return "Ordinary";
    }
}

}  // namespace

// Null gives an empty string. The unsigned comparison leaves bytes from 0x80 up, and so UTF-8,
// alone.
std::string FileSafeText(const char* text) {
    std::string s = text ? text : "";
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t') c = ' ';
    return s;
}

std::string CutToFileLine(const std::string& text) {
    if (text.size() <= NOTATION_LINE_LIMIT) return text;
    // text[end] is the first byte dropped. With a two-byte character at 497 and 498 the loop steps
    // back to 497, and the result is 497 bytes long.
    std::size_t end = NOTATION_LINE_LIMIT;
    // Back over continuation bytes to the start of the character that would be split.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

void Clef::Write(std::FILE* file, int indent) {
    WriteText(file, indent, "Clef\n");
    WriteText(file, indent + 1, "Clef Name %s\n", info->name);
}

void Key::Write(std::FILE* file, int indent) {
    WriteText(file, indent, "Key\n");
    WriteText(file, indent + 1, "Key Name %s\n", info->name);
}

void TimeSignature::Write(std::FILE* file, int indent) {
    WriteText(file, indent, "TimeSignature\n");
    WriteText(file, indent + 1, "Indication %d %d\n", numerator, denominator);
}

void Text::Write(std::FILE* file, int indent) {
    WriteText(file, indent, "Text\n");
    WriteText(file, indent + 1, "String %s\n", FileSafeText(string).c_str());
    WriteText(file, indent + 1, "Position %d\n", position);
}

void Rest::Write(std::FILE* file, int indent) {
    WriteText(file, indent, "Rest\n");
    WriteText(file, indent + 1, "%s\n", info->name);
}

void Metronome::Write(std::FILE* file, int indent) {
    WriteText(file, indent, "Metronome\n");
    WriteText(file, indent + 1, "%s %u\n", beat.duration->name, static_cast<unsigned>(setting));
}

void Chord::Write(std::FILE* file, int indent) {
    // The commonest line of a file, so built by hand rather than with one printf per voice.
    std::string line(static_cast<std::size_t>(indent), '\t');
    char number[16];
    // Each value brings its own leading space. 16 characters hold any 32-bit value in both bases.
    auto append = [&](std::int64_t value, int base) {
        const auto r = std::to_chars(number, number + sizeof number, value, base);
        line.push_back(' ');
        line.append(number, r.ptr);
    };
    line += ": ";
    line += duration->name;
    append(marks, 16);
    append(voiceCount, 10);
    for (int i = 0; i < voiceCount; ++i) {
        append(voices[i].pitch, 10);
        // Unsigned, so that a negative value gives four hex digits and no minus sign; ReadChord
        // casts it back.
        append(static_cast<std::uint16_t>(voices[i].accidentals), 16);
    }
    // This line bypasses PutWithLineEnds, so the CR has to be put in here.
    line += "\r\n";
    std::fwrite(line.data(), 1, line.size(), file);
}

void Group::Write(std::FILE* file, int indent) {
    WriteText(file, indent, "Group\n");
    // Counted first because the number stands before the members in the file.
    int members = 0;
    ForEachMember([&](Item*) { ++members; });
    WriteText(file, indent + 1, "%d %s", members, GroupTypeName(type));
    if (type == GROUP_TUPLED)
        WriteText(file, 0, " %hd %hd\n", tupledLength, tupledCount);
    else
        WriteText(file, 0, "\n");
    ForEachMember([&](Item* m) { m->Write(file, indent + 1); });
}

void WriteNotationPreamble(std::FILE* file) {
    WriteText(file, 0, "#!Vellumtide\n#\n#  Musical Notation File\n#\n\n");
}

void WriteNotationEnd(std::FILE* file) {
    // Bar style lines end without a newline, so the leading ones here also close the last of them.
    WriteText(file, 0, "\n\nEnd\n");
}

void WriteStaves(Score* score, std::FILE* file) {
    WriteText(file, 0, "\nStaves %d\n\n", score->staveCount);
    for (int s = 0; s < score->staveCount; ++s) {
        // Both calls come before the count and the walk, so that these see the same list.
        RejoinStave(&score->staves[s]);
        ResetStaveFormatting(score, s);
        const std::string& name = score->staveNames[s];
        const std::string safe = name.empty() ? std::string("<none>") : FileSafeText(name.c_str());
        WriteText(file, 0, "\nName %s\nItems %ld\n", safe.c_str(),
                  TopLevelItemCount(score->staves[s]));
        // NextTopLevel passes over group members, which Group::Write puts out itself.
        for (ListNode* n = score->staves[s]; n; n = NextTopLevel(n)) ItemAt(n)->Write(file, 0);
    }
    for (ListNode* node = score->bars; node; node = node->next) {
        const Bar* bar = BarData(node)->bars[0];
        if (!bar) continue;
        if (bar->startStyle != BAR_PLAIN)
            WriteText(file, 0, "\nBar %ld starts with %s", static_cast<long>(bar->number),
                      bar->startStyle == BAR_DOUBLE ? "Double" : "Repeat");
        if (bar->endStyle != BAR_PLAIN)
            WriteText(file, 0, "\nBar %ld ends with %s", static_cast<long>(bar->number),
                      bar->endStyle == BAR_DOUBLE ? "Double" : "Repeat");
    }
}

void WriteScore(Score* score, std::FILE* file) {
    WriteStaves(score, file);
}

bool WriteNotationFile(Score* score, std::FILE* file) {
    WriteNotationPreamble(file);
    WriteScore(score, file);
    WriteNotationEnd(file);
    // The flush brings out errors of buffered writes, and the stream's error flag keeps earlier
    // ones, so one check at the end covers them.
    return std::fflush(file) == 0 && !std::ferror(file);
}

std::string NotationFileText(Score* score) {
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* file = open_memstream(&buffer, &size);
    if (!file) return {};
    WriteNotationFile(score, file);
    // Closing comes before the buffer is used, as it makes buffer and size final.
    std::fclose(file);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

}  // namespace vell::notation
