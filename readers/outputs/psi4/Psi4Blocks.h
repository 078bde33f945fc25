// Internal to the Psi4 reader: the handlers of Psi4Orbitals.cpp (orbital energies, and the
// basis and orbital coefficients printed on request) that Psi4Output.cpp's marker table names.
#pragma once

#include <string_view>

#include "readers/outputs/OutputBlocks.h"

namespace output {
namespace psi4 {

// "C", "CL", "C1", "H_a", "Gh(C)", "C(Gh)": the element of a Psi4 atom label; 0 when none.
int elementOfLabel(std::string_view label);

void readOrbitalEnergies(OutputScan& scan);
void readBasisFunctions(OutputScan& scan);
void readMolecularOrbitals(OutputScan& scan);

} // namespace psi4
} // namespace output
