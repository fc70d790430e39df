// vellumtide convert IN OUT: the editor's Export MIDI (IN.vlm -> OUT.mid), Export MusicXML
// (IN.vlm -> OUT.musicxml, .xml or .mxl) and Import MIDI followed by Save or by Export
// MusicXML (IN.mid -> OUT.vlm, OUT.musicxml ...).
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "notation/file.h"
#include "notation/midi_export.h"
#include "notation/midi_import.h"
#include "notation/musicxml.h"
#include "tools/vellumtide/commands.h"
#include "tools/vellumtide/notation_file_open.h"
#include "tools/vellumtide/song.h"

namespace vell::tool {

using namespace vell::notation;

namespace {

// Chooses a conversion from the extensions of the two file names and runs it. CommandConvert
// collects the names and quantize shifts, then calls Export, ExportMusicXml or Import. Each of
// these gets a Score, writes it and destroys it before answering an exit status. Import alone
// takes the shifts, and it alone can answer EXIT_DAMAGED_INPUT.
bool HasExtension(const std::string& name, const char* extension) {
    const std::size_t n = std::strlen(extension);
    // The name must be longer than the extension, so a bare ".mid" does not match and the
    // subtraction cannot wrap. Case is ignored: for "SONG.MID" the compare starts at 8 - 4 = 4 and
    // matches ".mid".
    return name.size() > n && strcasecmp(name.c_str() + name.size() - n, extension) == 0;
}

bool ParseShift(const std::string& text, int* shift) {
    // Exactly one digit from 0 to 6 passes. "7", "10", "-1" and an empty word are refused before
    // *shift is touched, so it keeps its default.
    if (text.size() != 1 || text[0] < '0' || text[0] > '6') return false;
    *shift = text[0] - '0';
    return true;
}

int Export(const std::string& in, const std::string& out) {
    Score* score = OpenNotationFile(in.c_str());
    if (!score) return 1;
    const bool ok = ExportScoreToMidi(score, out.c_str(), nullptr);
    if (!ok) std::fprintf(stderr, "%s\n", ExportMidiFailureMessage().c_str());
    // A warning does not change the result: the file was written and the status stays 0.
    if (ok && !ExportMidiWarning().empty())
        std::fprintf(stderr, "vellumtide convert: %s\n", ExportMidiWarning().c_str());
    // The score belongs to this function once opened, so it is destroyed whether or not the export
    // worked.
    DestroyScore(score, true);
    return ok ? 0 : 1;
}

// The work title is the input's name without its folder, as the editor titles the score.
bool SaveMusicXml(Score* score, const std::string& in, const std::string& out) {
    std::string failure;
    const bool ok = vell::notation::ExportScoreToMusicXml(
        score, out, vell::notation::TitleFromFileName(in), &failure);
    if (!ok) std::fprintf(stderr, "%s\n", failure.c_str());
    return ok;
}

int ExportMusicXml(const std::string& in, const std::string& out) {
    // A null score needs no message here, because OpenNotationFile has already printed the reason.
    Score* score = OpenNotationFile(in.c_str());
    if (!score) return 1;
    const bool ok = SaveMusicXml(score, in, out);
    DestroyScore(score, true);
    return ok ? 0 : 1;
}

int Import(const std::string& in, const std::string& out, QuantizeShifts given) {
    std::string title;
    // The callback ignores the string it is handed and fills in the shifts from the command line,
    // so nobody is asked for them.
    Score* score = ImportMidiFile(in.c_str(), true, &title,
                                  [given](const std::string&, QuantizeShifts* shifts) {
                                      *shifts = given;
                                      return true;
                                  });
    if (!score) {
        std::fprintf(stderr, "%s\n", ImportMidiFailureMessage().c_str());
        return 1;
    }
    if (!ImportMidiWarning().empty())
        std::fprintf(stderr, "vellumtide convert: %s\n", ImportMidiWarning().c_str());
    // The output name picks the writer. Both writers print their own reason on failure, so none is
    // printed below.
    const bool ok = vell::notation::IsMusicXmlFileName(out) ? SaveMusicXml(score, in, out)
                                                            : SaveNotationFile(score, out);
    // The stave count is read from the score, so this line has to come before DestroyScore.
    if (ok)
        std::printf("%s: \"%s\", %d stave%s\n", out.c_str(), title.c_str(), score->staveCount,
                    score->staveCount == 1 ? "" : "s");
    DestroyScore(score, true);
    // A failed write outranks damaged input: the answer is 1 even if the import also reported
    // damage.
    if (!ok) return 1;
    const ImportReport& report = LastImportReport();
    if (!report.damaged) return 0;
    ReportDamagedInput("convert", in.c_str(), static_cast<unsigned>(report.tracksRead),
                       static_cast<unsigned>(report.tracksAnnounced), report.eventsRead);
    return EXIT_DAMAGED_INPUT;
}

// Answers 2, the wrong-usage status, so a caller can print the text and leave in one statement.
int Usage() {
    std::fprintf(
        stderr,
        "usage: vellumtide convert IN.vlm OUT.mid\n"
        "       vellumtide convert IN.vlm OUT.musicxml (or OUT.xml, OUT.mxl)\n"
        "       vellumtide convert [--position N] [--duration N] IN.mid OUT.vlm\n"
        "       vellumtide convert [--position N] [--duration N] IN.mid OUT.musicxml\n"
        "       (N from 0, a semibreve grid, to 6, a hemidemisemiquaver grid; 6 by default)\n");
    return 2;
}

}  // namespace

int CommandConvert(const Args& args) {
    QuantizeShifts shifts;
    std::string files[2];
    int fileCount = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (word == "--position" || word == "--duration") {
            int* shift = word == "--position" ? &shifts.position : &shifts.duration;
            // The bound is tested first, so an option that ends the line gives the usage text
            // instead of a read past the end of args.
            if (i + 1 >= args.size() || !ParseShift(args[i + 1], shift)) return Usage();
            ++i;
        } else if (fileCount < 2) {
            files[fileCount++] = word;
        } else {
            return Usage();
        }
    }
    if (fileCount != 2) return Usage();
    if (HasExtension(files[0], ".vlm") && HasExtension(files[1], ".mid"))
        return Export(files[0], files[1]);
    if (HasExtension(files[0], ".vlm") && vell::notation::IsMusicXmlFileName(files[1]))
        return ExportMusicXml(files[0], files[1]);
    // Pairs that match none of the three tests, such as .mid to .mid, reach the message below
    // without a file being opened.
    if (HasExtension(files[0], ".mid") &&
        (HasExtension(files[1], ".vlm") || vell::notation::IsMusicXmlFileName(files[1])))
        return Import(files[0], files[1], shifts);
    std::fprintf(stderr,
                 "vellumtide convert: give IN.vlm OUT.mid or OUT.musicxml to export, or IN.mid "
                 "OUT.vlm or OUT.musicxml to import\n");
    return 2;
}

}  // namespace vell::tool
