// The notation pictures (heads, dots, flags, rests, accidentals, marks, clefs): loaded once
// from the program's resources into the item tables, deleted at exit.
#pragma once

namespace vell::score_drawing {

// Registers the pictures with the program's resources and loads them; later calls do
// nothing until FreeNotationBitmaps.
void LoadNotationBitmaps();
void FreeNotationBitmaps();
// Whether every picture also carries the engraving font's glyphs it was made from (paper
// then draws those; without the font it enlarges the pictures).
bool NotationOutlinesLoaded();
// Generated from bitmaps/ by the build: registers the pictures, one PNG a resource id.
void RegisterNotationPictures();

}  // namespace vell::score_drawing
