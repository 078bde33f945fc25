// Reading a program's output file as the dispatch does: the document, and the line that says
// why a file that the output names could not stand in for the geometry it does not print.
#pragma once

#include <string>

#include "model/Molecule.h"

// Molecule::readOutputFile, which it is: 0 on success, -1 on failure. An xtb single point or
// Hessian run prints no coordinates: its input structure, found beside the output, gives the
// geometry; when none is found, `failure` (if given) receives one line saying so, naming the
// files sought. Otherwise `failure` is left empty.
int readOutputFile(Molecule& molecule, const std::string& path, std::string* failure);
