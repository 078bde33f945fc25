// Where the main window's controls and their labels sit, measured the way the toolkit draws
// them (kept apart from the document's headers: fl_draw.H brings in Xlib).
#pragma once

#include <string>
#include <vector>

class Fl_Group;

struct LayoutBox {
    std::string what; // "widget N (label)" or "label of widget N"
    int x, y, w, h;
};

// The box of every shown child of `group` (a window, a tab) and the box of each label drawn
// outside its widget.
std::vector<LayoutBox> layoutBoxes(const Fl_Group& group);
