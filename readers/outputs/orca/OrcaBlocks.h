// Internal to the ORCA reader: what its two source files share. OrcaOutput.cpp holds the
// marker table, geometries, energies, the optimiser, scans, job steps and the run's summary;
// OrcaResults.cpp the per-atom and per-mode tables (charges, gradients, frequencies, normal
// modes, the IR spectrum, the orbital energies and the levels of the orbital block).
#pragma once

#include <optional>
#include <string_view>

#include "readers/outputs/OutputBlocks.h"

namespace output {
namespace orca {

// ORCA prints element symbols in either case ("C", "Cl", older versions "CL"), ghost atoms
// with a colon ("H:"): the element of such a token, 0 when it names none.
int elementOfSymbol(std::string_view token);

// The first number among the fields after `label` on `line`, passing over ORCA's leaders
// ("...", ":", "="); nothing when the label is absent or no number follows.
std::optional<double> numberAfterLabel(std::string_view line, std::string_view label);

// Whether a table that ran into the end of the input may still be stored: when a growing
// file is followed, the block is read again once more of it is written, so nothing of it is
// stored now; a whole file keeps what was whole.
inline bool mayStoreCutTable(const OutputScan& scan) {
    return scan.checkpoint == nullptr;
}

// OrcaResults.cpp
void readMullikenCharges(OutputScan& scan);
void readLoewdinCharges(OutputScan& scan);
void readGradient(OutputScan& scan);
void readFrequencies(OutputScan& scan);
void readNormalModes(OutputScan& scan);
void readIrSpectrum(OutputScan& scan);
void readOrbitalEnergies(OutputScan& scan);
void readMolecularOrbitalLevels(OutputScan& scan);

} // namespace orca

// Keywords of ORCA's "!" lines that name the orbital basis, and those that name the method.
bool isBasisKeyword(std::string_view keyword);
bool isMethodKeyword(std::string_view keyword);

} // namespace output
