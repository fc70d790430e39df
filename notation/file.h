// The notation file (*.vlm): the writer and the reader.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "notation/score.h"

namespace vell::notation {

// Sections as the save command frames them.
void WriteNotationPreamble(std::FILE* file);
void WriteNotationEnd(std::FILE* file);
// Staves and bar styles; rejoins and resets the formatting of every stave.
void WriteScore(Score* score, std::FILE* file);
// The whole file: preamble, score, end marker. False when the stream failed.
bool WriteNotationFile(Score* score, std::FILE* file);
// The whole file as text, as a save would write it.
std::string NotationFileText(Score* score);

// Reads a whole file and closes it. On failure answers null and leaves the error
// report and the one-line summary for the caller.
Score* ReadScore(std::FILE* file);
Score* ReadScoreFromText(const char* text, std::size_t size);
const std::string& ReadErrorReport();
const std::string& ReadErrorSummary();

// What the reader gave besides the score: one line for each string line it cut.
const std::string& ReadWarnings();
// The same told once, for a message box; empty when nothing was cut.
std::string ReadWarningSummary();

// The text a stave name or text string is saved as: control characters other than tab
// would break the line structure of the file.
std::string FileSafeText(const char* text);

// The longest stave name or text string a line of the file holds, in bytes.
constexpr std::size_t NOTATION_LINE_LIMIT = 498;
// `text` cut to NOTATION_LINE_LIMIT bytes, never inside a UTF-8 character.
std::string CutToFileLine(const std::string& text);

}  // namespace vell::notation
