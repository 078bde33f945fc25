// Where the viewer finds the molecule it shows when started without a file.
#pragma once

#include <string>
#include <vector>

// The running program's own path (through /proc/self/exe); empty when it cannot be told.
std::string programPath();

// The places searched for the default molecule `name`, in order: the working folder (the
// bare name), the folder of the program at `program`, and the installed data folder
// (share/quilleron beside the program's bin folder). Without a program path only the first.
std::vector<std::string> defaultMoleculePlaces(const std::string& program, const std::string& name);

// The first of those places that holds a file; empty when none does.
std::string findDefaultMolecule(const std::string& program, const std::string& name);

// The one line the information panel shows when no place holds the default molecule.
std::string missingDefaultMoleculeText(const std::string& program, const std::string& name);
