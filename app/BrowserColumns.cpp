// Column widths measured from a browser's lines (kept apart from the document's headers:
// fl_draw.H brings in Xlib).
#include "app/BrowserColumns.h"

#include <FL/Fl_Browser.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

int fitColumns(Fl_Browser& list, int* widths, std::size_t count) {
    // The list draws a cell's text this far in from both sides of its column.
    constexpr int cellPadding = 6;
    std::fill(widths, widths + count + 1, 0);
    int lastWidth = 0;
    const char separator = list.column_char();
    // A cell's width as drawn; format codes lead it: "@b" bold, "@." the last of them.
    auto measure = [&list](std::string cell) {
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
        return static_cast<int>(std::ceil(fl_width(cell.c_str()))) + cellPadding;
    };
    for (int line = 1; line <= list.size(); ++line) {
        const std::string text = list.text(line) ? list.text(line) : "";
        std::size_t start = 0;
        std::size_t column = 0;
        for (; column < count; ++column) {
            const std::size_t end = text.find(separator, start);
            if (end == std::string::npos)
                break;
            widths[column] = std::max(widths[column], measure(text.substr(start, end - start)));
            start = end + 1;
        }
        lastWidth = std::max(lastWidth, measure(text.substr(start)));
    }
    list.column_widths(widths);
    // The list keeps each line's width as it was measured when the line came in, with the
    // columns of that time, and shows a scroll bar on it: it measures them anew as it takes
    // the lines back.
    std::vector<std::pair<std::string, void*>> lines;
    lines.reserve(static_cast<std::size_t>(list.size()));
    for (int line = 1; line <= list.size(); ++line)
        lines.emplace_back(list.text(line) ? list.text(line) : "", list.data(line));
    list.clear();
    for (const auto& [text, data] : lines)
        list.add(text.c_str(), data);
    int total = lastWidth;
    for (std::size_t column = 0; column < count; ++column)
        total += widths[column];
    return total;
}
