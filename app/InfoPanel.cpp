// The information panel.
#include "app/InfoPanel.h"

#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>

void InfoPanel::append(const std::string& text) {
    if (!buffer || !display) {
        pendingNotes += text;
        return;
    }
    display->insert_position(buffer->length());
    display->insert(text.c_str());
    // What was just added is what the user asked for: keep it in sight below the summary.
    display->show_insert_position();
}

void InfoPanel::showPending() {
    if (!buffer || !display || pendingNotes.empty())
        return;
    std::string text;
    text.swap(pendingNotes);
    append(text);
}

void InfoPanel::showEnd() {
    if (!buffer || !display)
        return;
    display->insert_position(buffer->length());
    display->show_insert_position();
}

void InfoPanel::setText(const std::string& text) {
    if (!buffer)
        return;
    buffer->text((summary + text).c_str());
}

void InfoPanel::setSummary(const std::string& text) {
    if (buffer)
        buffer->replace(0, static_cast<int>(summary.size()), text.c_str());
    summary = text;
}
