// Readers of files that carry a Gaussian basis and orbitals beside the geometry: Molden files
// and Gaussian (or Q-Chem) formatted checkpoint files. Each fills the atoms like any reader
// and puts the orbitals in Molecule::orbitals; a basis or orbital block that cannot be read
// leaves the geometry and one line in Orbitals::error.
#pragma once

#include <string>

class Molecule;

// Molden files (".molden", ".molf", ".mold", ".molden.input"). 0 when a geometry was read,
// -1 otherwise.
int readMoldenFile(Molecule& molecule, const std::string& path);

// Formatted checkpoint files (".fchk", ".fch"). 0 when a geometry was read, -1 otherwise.
int readFchkFile(Molecule& molecule, const std::string& path);
