// The information panel and the one instance of the shell's state.
#include "app/InfoPanel.h"

#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>

#include "app/AppState.h"
#include "view/MoleculeView.h"

AppState appState;

namespace {

// Lines noted before the view's first paint, waiting for the report they must follow.
std::string pendingNotes;

} // namespace

namespace InfoPanel {

void append(const std::string& text) {
    if (!appState.infoBuffer || !appState.infoDisplay)
        return;
    appState.infoDisplay->insert_position(appState.infoBuffer->length());
    appState.infoDisplay->insert(text.c_str());
}

void showEnd() {
    if (!appState.infoBuffer || !appState.infoDisplay)
        return;
    appState.infoDisplay->insert_position(appState.infoBuffer->length());
    appState.infoDisplay->show_insert_position();
}

void setText(const std::string& text) {
    if (!appState.infoBuffer)
        return;
    appState.infoBuffer->text((text + pendingNotes).c_str());
    pendingNotes.clear();
}

void note(const std::string& text) {
    if (appState.view && appState.view->shown() && appState.view->valid() && appState.infoBuffer)
        append(text);
    else
        pendingNotes += text;
}

} // namespace InfoPanel
