/*
 * Counts the session molecule's atoms; zero when no molecule exists.
 */
#include "MoleculeProbe.h"

#include "app/AppState.h"
#include "model/Molecule.h"

std::size_t currentAtomCount() {
    return appState.session.molecule ? appState.session.molecule->atoms.size() : 0;
}
