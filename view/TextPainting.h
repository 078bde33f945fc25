// Atom numbers and labels drawn with FreeType from the DejaVu Sans Bold font: one text path
// for the window and the off-screen pictures, so both draw the same pixels.
#pragma once

// Where the font is read from (Debian's fonts-dejavu-core).
inline constexpr const char* labelFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Draws `length` characters of `text` at the current raster position, `size` pixels high, as
// bitmaps in the raster colour (a TextPainter). Draws nothing when the font cannot be loaded.
void paintFreeTypeText(const char* text, int length, int size);
// Whether the font could be loaded.
bool freeTypeFontAvailable();
