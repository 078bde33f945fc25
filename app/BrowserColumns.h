// Column widths of a browser list that hold every cell it lists.
#pragma once

#include <cstddef>

class Fl_Browser;

// Sets `widths` (room for `count` columns and the ending 0) to the width of the widest cell of
// each column, measured in the list's font (bold where a cell's "@b" code says so), and hands
// them to the list. The last cell of a line takes the rest of the line: it is measured only for
// the width returned, the one the lines need side by side (without the list's frame and bar).
int fitColumns(Fl_Browser& list, int* widths, std::size_t count);
