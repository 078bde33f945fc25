// The view's link to the shell: the scene it draws, built from the shell's state, and what a
// pick, the wheel and the first paint do there.
#pragma once

class MoleculeView;
struct Scene;

// The scene of the current molecule with the shell's display switches and marks.
Scene currentScene();

// Installs the scene source and the pick, zoom, report and key callbacks on `view`.
void connectView(MoleculeView& view);
