// Label boxes as the toolkit places labels outside their widget: measured with the widget's
// label font, on the side its alignment names.
#include "LayoutProbe.h"

#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

std::vector<LayoutBox> layoutBoxes(const Fl_Group& window) {
    std::vector<LayoutBox> boxes;
    for (int i = 0; i < window.children(); ++i) {
        const Fl_Widget* w = window.child(i);
        if (!w->visible())
            continue;
        const std::string name = "widget " + std::to_string(i) +
                                 (w->label() ? std::string(" (") + w->label() + ")" : "");
        boxes.push_back({name, w->x(), w->y(), w->w(), w->h()});
        const Fl_Align align = w->align();
        const Fl_Align sides = FL_ALIGN_LEFT | FL_ALIGN_RIGHT | FL_ALIGN_TOP | FL_ALIGN_BOTTOM;
        // Centred or inside: the label is drawn within the widget's own box.
        if (!w->label() || !*w->label() || (align & FL_ALIGN_INSIDE) || !(align & sides))
            continue;
        fl_font(w->labelfont(), w->labelsize());
        int lw = 0, lh = 0;
        fl_measure(w->label(), lw, lh, 0);
        int x = w->x() + (w->w() - lw) / 2, y = w->y() + (w->h() - lh) / 2;
        if (align & FL_ALIGN_LEFT)
            x = w->x() - lw;
        else if (align & FL_ALIGN_RIGHT)
            x = w->x() + w->w();
        if (align & FL_ALIGN_TOP)
            y = w->y() - lh;
        else if (align & FL_ALIGN_BOTTOM)
            y = w->y() + w->h();
        if (align & (FL_ALIGN_TOP | FL_ALIGN_BOTTOM)) {
            if (align & FL_ALIGN_LEFT)
                x = w->x();
            else if (align & FL_ALIGN_RIGHT)
                x = w->x() + w->w() - lw;
            else
                x = w->x() + (w->w() - lw) / 2;
        }
        boxes.push_back({"label of " + name, x, y, lw, lh});
    }
    return boxes;
}
