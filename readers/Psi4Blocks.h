// Internal to the Psi4 reader: the handlers of Psi4Orbitals.cpp (orbital energies, and the
// basis and orbital coefficients printed on request) that Psi4Output.cpp's marker table names.
#pragma once

#include "readers/OutputBlocks.h"

namespace output {
namespace psi4 {

void readOrbitalEnergies(OutputScan& scan);

} // namespace psi4
} // namespace output
