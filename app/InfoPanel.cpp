// The information panel.
#include "app/InfoPanel.h"

#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>

void InfoPanel::append(const std::string& text) {
    if (!buffer || !display)
        return;
    display->insert_position(buffer->length());
    display->insert(text.c_str());
    // What was just added is what the user asked for: keep it in sight below the summary.
    display->show_insert_position();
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
    buffer->text((summary + text + pendingNotes).c_str());
    pendingNotes.clear();
    reported = true;
}

void InfoPanel::note(const std::string& text) {
    if (reported && buffer)
        append(text);
    else
        pendingNotes += text;
}

void InfoPanel::setSummary(const std::string& text) {
    if (buffer)
        buffer->replace(0, static_cast<int>(summary.size()), text.c_str());
    summary = text;
}
