// The notation pictures (heads, dots, flags, rests, accidentals, marks, clefs): loaded once
// from the program's resources into the item tables, deleted at exit.
#pragma once

// Later calls do nothing until FreeNotationBitmaps. The images must be registered first.
void LoadNotationBitmaps();
void FreeNotationBitmaps();
