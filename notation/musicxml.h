// A score as MusicXML 4.0 (score-partwise): one part per stave, one measure per bar.
// Written as plain text (.musicxml, .xml) or as the compressed container (.mxl).
#pragma once

#include <cstdio>
#include <string>

#include "notation/score.h"

namespace vell::notation {

// Where the XML goes, piece by piece.
class MusicXmlSink {
public:
    virtual ~MusicXmlSink() = default;
    virtual void Write(const char* data, std::size_t size) = 0;
};

// Formats every stave to find its bars, writes the document, then rejoins and resets
// every stave as saving does. `title` becomes the work title.
void WriteMusicXml(Score* score, const std::string& title, MusicXmlSink& sink);
std::string MusicXmlText(Score* score, const std::string& title);

// The name ends in .musicxml, .xml or .mxl (any letter case).
bool IsMusicXmlFileName(const std::string& name);
bool IsCompressedMusicXmlName(const std::string& name);

// Writes the score to `fileName`, compressed when the name ends in .mxl, through a
// temporary file renamed over the target, so a failed export leaves any old file as it
// was. On failure answers false with the message in *failure.
bool ExportScoreToMusicXml(Score* score, const std::string& fileName, const std::string& title,
                           std::string* failure);

// The name without its folder: the work title of a score read from or saved to it.
std::string TitleFromFileName(const std::string& fileName);

}  // namespace vell::notation
