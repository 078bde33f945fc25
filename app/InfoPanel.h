// The read-only "Information:" text panel beside the view.
#pragma once

#include <string>

class Fl_Text_Buffer;
class Fl_Text_Display;

struct InfoPanel {
    Fl_Text_Buffer* buffer = nullptr;
    Fl_Text_Display* display = nullptr;
    // The shown file's summary: the panel's first lines, above everything else.
    std::string summary;
    // Lines added before the window has made the panel (a start-up failure), waiting for it.
    std::string pendingNotes;

    // Adds text at the end and leaves the insertion position after it; before the panel
    // exists, keeps it for showPending.
    void append(const std::string& text);
    // Adds the lines kept before the panel existed below what it shows.
    void showPending();
    // Scrolls the panel so that its last line is in sight.
    void showEnd();
    // Replaces the whole text below the summary.
    void setText(const std::string& text);
    // Replaces the summary at the top; the lines below it stay.
    void setSummary(const std::string& text);
};
