// The shell's one process-wide entry: the main window's session, through which the commands,
// the view and the geometry commands meet. It lives on the one GUI thread; callbacks reach the
// session through their user data, not through this entry.
#pragma once

#include "app/Session.h"

struct AppState {
    Session session;
};

extern AppState appState;
