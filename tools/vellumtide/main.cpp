// vellumtide: the suite's scriptable face.
#include <cstdio>
#include <cstring>

#include "tools/vellumtide/commands.h"

using namespace vell::tool;

namespace {

// Sends the first word of the command line to its handler through one table, from which the help
// text is also printed. main passes on the words after the command name, and the handler's answer
// becomes the exit status. A new command therefore needs a row here and a declaration in
// commands.h.
struct Command {
    const char* name;
    int (*run)(const Args&);
    // Printed after the program's name, so the text starts with the command's own name.
    const char* usage;
};

// Rows appear in the help in this order, and the first row with a matching name wins, so names
// must differ.
const Command commands[] = {
    {"dump", CommandDump,
     "dump [--one-point] FILE.mid   print the header and the events of each track"},
    {"copy", CommandCopy,
     "copy IN.mid OUT.mid   read, convert as the sequencer holds tracks, write back"},
    {"devices", CommandDevices,
     "devices   list the MIDI output and input devices with their numbers"},
    {"play", CommandPlay,
     "play FILE.mid [--device N] [--start BEAT] [--end BEAT] [--loop]   play through the engine"},
    {"record", CommandRecord,
     "record OUT.mid [--device N] [--seconds S]   record from an input device and save"},
    {"check", CommandCheck,
     "check FILE.vlm   read a notation file and summarise it, or show why it cannot be read"},
    {"format", CommandFormat, "format IN.vlm OUT.vlm   read a notation file and write it back"},
    {"convert", CommandConvert,
     "convert [--position N] [--duration N] IN OUT   IN.vlm to OUT.mid or OUT.musicxml (.xml, "
     ".mxl) "
     "exports, IN.mid to OUT.vlm or OUT.musicxml imports"},
    {"render", CommandRender,
     "render IN.vlm OUT.png [--first-bar N] [--width W] [--height H]   draw one screen of a score "
     "as the staff view does;\n"
     "  render IN.vlm OUT.pdf|OUT.svg [--paper a4|letter] [--first-bar N] [--last-bar M]   the "
     "score on pages (an SVG file a page: OUT.svg, OUT-2.svg ...)"},
    {"csound", CommandCsound,
     "csound IN.mid OUT.sco   write the CSound score the sequencer's Generate CSound makes"},
    {"render-audio", CommandRenderAudio,
     "render-audio IN.mid OUT.wav [--sample-rate 48000] [--soundfont F]   play a MIDI file into "
     "the built-in synthesizer, faster than real time, and save the sound"},
};

// The caller picks the stream: stdout when help was asked for, stderr when the command line was
// wrong.
void PrintUsage(std::FILE* out) {
    std::fprintf(out, "usage: vellumtide COMMAND ...\n");
    for (const Command& c : commands) std::fprintf(out, "  vellumtide %s\n", c.usage);
    std::fprintf(out,
                 "exit status: 0 done; 1 refused or failed (the reason is on the error stream);\n"
                 "  2 wrong usage; 3 the MIDI input was damaged and what was written or shown\n"
                 "  holds only what could be read (one line on the error stream says how much);\n"
                 "  130 interrupted\n");
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before the comparisons below, since argv[1] is null when no word was given.
    if (argc < 2) {
        PrintUsage(stderr);
        return 2;
    }
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "help") == 0) {
        PrintUsage(stdout);
        return 0;
    }
    // The match is exact and case-sensitive. For "vellumtide devices" argc is 2, so both pointers
    // are equal and the handler gets an empty Args.
    for (const Command& c : commands)
        if (std::strcmp(argv[1], c.name) == 0) return c.run(Args(argv + 2, argv + argc));
    std::fprintf(stderr, "vellumtide: unknown command `%s'\n", argv[1]);
    PrintUsage(stderr);
    return 2;
}
