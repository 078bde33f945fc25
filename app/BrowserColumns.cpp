// Column widths measured from a browser's lines (kept apart from the document's headers:
// fl_draw.H brings in Xlib).
#include "app/BrowserColumns.h"

#include <FL/Fl_Browser.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cmath>
#include <string>

void fitColumns(Fl_Browser& list, int* widths, std::size_t count) {
    // The list draws a cell's text this far in from both sides of its column.
    constexpr int cellPadding = 6;
    std::fill(widths, widths + count + 1, 0);
    const char separator = list.column_char();
    for (int line = 1; line <= list.size(); ++line) {
        const std::string text = list.text(line) ? list.text(line) : "";
        std::size_t start = 0;
        for (std::size_t column = 0; column < count; ++column) {
            const std::size_t end = text.find(separator, start);
            if (end == std::string::npos)
                break;
            std::string cell = text.substr(start, end - start);
            start = end + 1;
            // Format codes lead a cell: "@b" bold, "@." the last of them.
            Fl_Font font = list.textfont();
            while (cell.size() >= 2 && cell[0] == list.format_char()) {
                const char code = cell[1];
                cell.erase(0, 2);
                if (code == 'b')
                    font |= FL_BOLD;
                else if (code == '.')
                    break;
            }
            fl_font(font, list.textsize());
            const int width = static_cast<int>(std::ceil(fl_width(cell.c_str()))) + cellPadding;
            widths[column] = std::max(widths[column], width);
        }
    }
    list.column_widths(widths);
}
