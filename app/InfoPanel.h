// The read-only "Information:" text panel beside the view.
#pragma once

#include <string>

class Fl_Text_Buffer;
class Fl_Text_Display;

struct InfoPanel {
    Fl_Text_Buffer* buffer = nullptr;
    Fl_Text_Display* display = nullptr;
    // The view's first paint has put its OpenGL report in, which replaces the whole text.
    bool reported = false;
    // Lines noted before that report, waiting to follow it.
    std::string pendingNotes;
    // The shown file's summary: the panel's first lines, above everything else.
    std::string summary;

    // Adds text at the end and leaves the insertion position after it.
    void append(const std::string& text);
    // Scrolls the panel so that its last line is in sight.
    void showEnd();
    // Replaces the whole text below the summary; the lines noted so far follow it.
    void setText(const std::string& text);
    // Replaces the summary at the top; the lines below it stay.
    void setSummary(const std::string& text);
    // Adds text once the panel shows the view's report: at once when that has happened, else
    // right after the report.
    void note(const std::string& text);
};
