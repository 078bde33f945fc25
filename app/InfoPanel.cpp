// The information panel and the one instance of the shell's state.
#include "app/InfoPanel.h"

#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>

#include "app/AppState.h"

AppState appState;

namespace InfoPanel {

void append(const std::string& text) {
    if (!appState.infoBuffer || !appState.infoDisplay)
        return;
    appState.infoDisplay->insert_position(appState.infoBuffer->length());
    appState.infoDisplay->insert(text.c_str());
}

void setText(const std::string& text) {
    if (appState.infoBuffer)
        appState.infoBuffer->text(text.c_str());
}

} // namespace InfoPanel
