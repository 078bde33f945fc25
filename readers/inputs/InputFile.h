// The inputs of the quantum-chemistry programs: Gaussian, ORCA, Q-Chem, Psi4, NWChem, GAMESS
// and MOPAC. Their endings are shared (".inp" is ORCA's and GAMESS's, ".in" Q-Chem's, Psi4's,
// NWChem's and sometimes Gaussian's), so the program is told by the content.
#pragma once

#include <string>

class Molecule;

enum class InputProgram { none, gaussian, orca, qchem, psi4, nwchem, gamess, mopac };

// The program whose input this file is, by its content; `mopacByEnding` lets a file without
// any other program's marks be read as MOPAC's (whose inputs have none of their own).
InputProgram inputProgramOf(const std::string& path, bool mopacByEnding);

// Reads the first geometry of an input into `molecule` (one frame, in angstrom) with the
// program, job, method, basis, charge and multiplicity it asks for. Returns 0 on success;
// otherwise -1 with one line in `message`, if given, naming the file (and the line where one
// is at fault), e.g. an input that takes its geometry from a checkpoint file.
int readInputFile(Molecule& molecule, const std::string& path, bool mopacByEnding,
                  std::string* message);
