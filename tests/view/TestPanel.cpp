// The information panel of the test window (a real text display over a real text buffer),
// and the other toolkit calls whose headers pull in Xlib.
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>
#include <FL/fl_draw.H>

#include <cstdlib>
#include <string>

#include "app/AppState.h"

namespace TestPanel {

void create(int x, int y, int w, int h) {
    auto* buffer = new Fl_Text_Buffer;
    auto* display = new Fl_Text_Display(x, y, w, h, "Information:");
    display->buffer(buffer);
    appState.session.info.buffer = buffer;
    appState.session.info.display = display;
}

void destroyBuffer() {
    if (appState.session.info.display)
        appState.session.info.display->buffer(nullptr);
    delete appState.session.info.buffer;
    appState.session.info.buffer = nullptr;
}

std::string text() {
    char* raw = appState.session.info.buffer->text();
    std::string copy = raw;
    std::free(raw);
    return copy;
}

void setText(const std::string& text) {
    appState.session.info.buffer->text(text.c_str());
}

} // namespace TestPanel

int currentFontSize() {
    return fl_size();
}
