// The element symbols that fix the atomic numbering, and the symbol lookup the readers share.
#include "model/Molecule.h"

#include <string_view>

// clang-format off
const char elementSymbols[elementSymbolCount][3] = {
    "H ", "He", "Li", "Be", "B ", "C ", "N ", "O ", "F ", "Ne",
    "Na", "Mg", "Al", "Si", "P ", "S ", "Cl", "Ar", "K ", "Ca",
    "Sc", "Ti", "V ", "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn",
    "Ga", "Ge", "As", "Se", "Br", "Kr", "Rb", "Sr", "Y ", "Zr",
    "Nb", "Mo", "Tc", "Ru", "Rh", "Pd", "Ag", "Cd", "In", "Sn",
    "Sb", "Te", "I ", "Xe", "Cs", "Ba", "La", "Ce", "Pr", "Nd",
    "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm", "Yb",
    "Lu", "Hf", "Ta", "W ", "Re", "Os", "Ir", "Pt", "Au", "Hg",
    "Tl", "Pb", "Bi", "Po", "At", "Rn",
};
// clang-format on

int atomicNumberFromSymbol(std::string_view token, int notFound) {
    if (token.empty())
        return notFound;
    const char first = token[0];
    const char second = token.size() > 1 ? token[1] : '\0';
    int oneLetter = notFound;
    for (int z = 1; z <= elementSymbolCount; ++z) {
        const char* symbol = elementSymbols[z - 1];
        if (symbol[0] != first)
            continue;
        if (symbol[1] == second)
            return z;
        if (symbol[1] == ' ' && oneLetter == notFound)
            oneLetter = z;
    }
    return oneLetter;
}

std::string elementSymbolText(int atomicNumber) {
    if (atomicNumber < 1 || atomicNumber > elementSymbolCount)
        return "X";
    const char* symbol = elementSymbols[atomicNumber - 1];
    return symbol[1] == ' ' ? std::string(1, symbol[0]) : std::string(symbol, 2);
}
