// The notation pictures (heads, dots, flags, rests, accidentals, marks, clefs): loaded once
// from the program's resources into the item tables, deleted at exit.
#pragma once

namespace vell::score_drawing {

// Registers the pictures with the program's resources and loads them; later calls do
// nothing until FreeNotationBitmaps.
void LoadNotationBitmaps();
void FreeNotationBitmaps();
// Generated from bitmaps/ by the build: registers the pictures, one PNG a resource id.
void RegisterNotationPictures();

}  // namespace vell::score_drawing
