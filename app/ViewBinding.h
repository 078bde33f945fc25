// The view's link to the shell: the scene it draws, built from the session, and what a pick,
// the wheel and the first paint do there.
#pragma once

class MoleculeView;
struct Scene;
struct Session;

// The scene of the session's document with its display switches and marks.
Scene currentScene(Session& session);

// Installs the scene source and the pick, zoom, report and key callbacks of `session` on
// `view`.
void connectView(MoleculeView& view, Session& session);
