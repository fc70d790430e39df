// What other programs make of our MusicXML: every export of the examples and of the
// scores imported from the MIDI corpus validates and opens in LilyPond; MuseScore opens a
// few of them and plays the notes our own MIDI export has.
#include <dirent.h>
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "tests/notation/midi_fixture.h"
#include "tests/notation/musicxml_fixture.h"

namespace {

using vell::notation::ExportScoreToMusicXml;

const char* const EXAMPLES[] = {"quavers-and-tuplets.vlm", "chorale.vlm", "chorale-from-midi.vlm"};
// Imported corpus files whose MIDI MuseScore plays back for comparison.
const char* const COMPARED_CORPUS[] = {"test-c-major-scale.mid", "test-multichannel-chords-0.mid",
                                       "test-2-tracks-type-1.mid"};

std::string ExampleDir() {
    return std::string(VELL_TEST_DATA) + "/../../examples";
}

std::string NotationFuzzCorpusDir() {
    return std::string(VELL_TEST_DATA) + "/../../fuzz/corpus/vlm_read";
}

std::string CorpusDir() {
    return std::string(VELL_CORPUS) + "/smf";
}

std::vector<std::string> FilesIn(const std::string& folder, const char* extension) {
    std::vector<std::string> names;
    DIR* directory = opendir(folder.c_str());
    if (!directory) return names;
    while (dirent* entry = readdir(directory)) {
        const std::string name = entry->d_name;
        if (name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, extension) == 0)
            names.push_back(name);
    }
    closedir(directory);
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> CorpusFiles() {
    return FilesIn(CorpusDir(), ".mid");
}

Score* OpenNotation(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    return file ? ReadScore(file) : nullptr;
}

Score* ImportCorpusFile(const std::string& name) {
    std::string title;
    return ImportMidiFile((CorpusDir() + "/" + name).c_str(), false, &title);
}

class MusicXmlClientsTest : public MidiConversionTest {
protected:
    // Exports the score as NAME.musicxml and, when asked, as NAME.mid; answers the first.
    std::string Export(Score* score, const std::string& name, bool midiToo = false) {
        std::string failure;
        const std::string out = Path(name + ".musicxml");
        EXPECT_TRUE(ExportScoreToMusicXml(score, out, name, &failure)) << failure;
        if (midiToo) {
            EXPECT_TRUE(ExportScoreToMidi(score, Path(name + ".mid").c_str(), nullptr));
        }
        return out;
    }

    // The three examples, the notation fuzz corpus and every corpus file the import takes.
    std::vector<std::string> ExportEverything() {
        std::vector<std::string> files;
        for (const std::string& name : FilesIn(NotationFuzzCorpusDir(), ".vlm")) {
            // Some of these files are made to be refused.
            if (Score* score = OpenNotation(NotationFuzzCorpusDir() + "/" + name)) {
                files.push_back(Export(score, "fuzz-" + name));
                DestroyScore(score, true);
            }
        }
        for (const char* example : EXAMPLES) {
            Score* score = OpenNotation(ExampleDir() + "/" + example);
            EXPECT_NE(score, nullptr) << example;
            if (!score) continue;
            files.push_back(Export(score, example));
            DestroyScore(score, true);
        }
        for (const std::string& name : CorpusFiles()) {
            Score* score = ImportCorpusFile(name);
            if (!score) continue;  // refused by the import, as its own tests show
            files.push_back(Export(score, name));
            DestroyScore(score, true);
        }
        return files;
    }

    // Keeps the programs' settings and caches out of the user's home.
    std::string Isolated() const {
        return "HOME=" + Quote(dir) + " XDG_CONFIG_HOME=" + Quote(dir) +
               " XDG_DATA_HOME=" + Quote(dir) + " XDG_CACHE_HOME=" + Quote(dir) + " ";
    }
};

TEST_F(MusicXmlClientsTest, EveryExportOfTheExamplesAndBothCorporaValidates) {
    SKIP_WITHOUT_SCHEMA();
    const std::vector<std::string> files = ExportEverything();
    if (CorpusFiles().empty())
        std::printf("the MIDI corpus is not at %s: the examples alone were checked\n",
                    CorpusDir().c_str());
    ASSERT_GE(files.size(), std::size(EXAMPLES) + 3);
    EXPECT_TRUE(ValidMusicXml(files));
}

TEST_F(MusicXmlClientsTest, LilyPondsMusicXmlReaderOpensEveryExportOfTheExamplesAndTheMidiCorpus) {
    if (FindProgram("musicxml2ly").empty())
        GTEST_SKIP() << "musicxml2ly is not installed (Debian package lilypond)";
    const std::vector<std::string> files = ExportEverything();
    std::string list;
    for (const std::string& f : files) list += f + '\n';
    std::ofstream(Path("files.txt")) << list;
    // One file a run, four at a time; a failure names its file.
    const ToolRun run =
        RunCommand(Isolated() + "xargs -d '\\n' -P 4 -I F sh -c 'musicxml2ly -o \"F.ly\" \"F\" " +
                   ">/dev/null 2>&1 || echo \"failed: F\"' < " + Quote(Path("files.txt")));
    EXPECT_EQ(run.output.find("failed:"), std::string::npos) << run.output;
    for (const std::string& f : files)
        EXPECT_NE(ReadWhole(f + ".ly").find("\\score"), std::string::npos) << f;
}

struct Sounding {
    int pitch;
    double onset;  // beats
    double length;
};

std::vector<Sounding> NotesInBeats(const std::string& midiFile) {
    const ReadFile file = ReadBack(midiFile);
    std::vector<Sounding> notes;
    const double division = file.header.division > 0 ? file.header.division : 1;
    for (const auto& track : file.tracks)
        for (const ReadEvent& e : track)
            if ((e.status & 0xF0) == 0x90 && e.data2 > 0)
                notes.push_back({e.data1, e.time / division, e.duration / division});
    std::sort(notes.begin(), notes.end(), [](const Sounding& a, const Sounding& b) {
        if (std::fabs(a.onset - b.onset) > 0.02) return a.onset < b.onset;
        return a.pitch < b.pitch;
    });
    return notes;
}

// MuseScore is slow to start and to lay out long scores, so it opens a few of them: the
// examples and some imported corpus files.
TEST_F(MusicXmlClientsTest, MuseScoreOpensTheExamplesAndPlaysTheNotesOfOurOwnMidiExport) {
    if (FindProgram("mscore3").empty())
        GTEST_SKIP() << "MuseScore is not installed (Debian package musescore3)";
    std::vector<std::string> names;
    for (const char* example : EXAMPLES) {
        Score* score = OpenNotation(ExampleDir() + "/" + example);
        ASSERT_NE(score, nullptr) << example;
        Export(score, example, true);
        names.push_back(example);
        DestroyScore(score, true);
    }
    for (const char* name : COMPARED_CORPUS) {
        Score* score = ImportCorpusFile(name);
        if (!score) continue;  // no corpus beside this clone
        Export(score, name, true);
        names.push_back(name);
        DestroyScore(score, true);
    }
    std::ofstream job(Path("job.json"));
    job << "[";
    for (std::size_t i = 0; i < names.size(); ++i)
        job << (i ? "," : "") << "{\"in\":\"" << Path(names[i] + ".musicxml") << "\",\"out\":\""
            << Path(names[i] + ".musescore.mid") << "\"}";
    job << "]";
    job.close();
    const ToolRun run =
        RunCommand(Isolated() + "QT_QPA_PLATFORM=offscreen mscore3 -j " + Quote(Path("job.json")));
    ASSERT_EQ(run.status, 0) << run.output;

    // Our export cuts each tuplet note to whole ticks of 160 a beat, and MuseScore ends
    // each note a tick early; the rest must agree.
    constexpr double TOLERANCE = 1.0 / 32;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::vector<Sounding> ours = NotesInBeats(Path(name + ".mid"));
        const std::vector<Sounding> theirs = NotesInBeats(Path(name + ".musescore.mid"));
        ASSERT_FALSE(ours.empty());
        ASSERT_EQ(ours.size(), theirs.size());
        for (std::size_t i = 0; i < ours.size(); ++i) {
            EXPECT_EQ(ours[i].pitch, theirs[i].pitch) << "note " << i;
            EXPECT_NEAR(ours[i].onset, theirs[i].onset, TOLERANCE) << "note " << i;
            EXPECT_NEAR(ours[i].length, theirs[i].length, TOLERANCE) << "note " << i;
        }
    }
}

}  // namespace
