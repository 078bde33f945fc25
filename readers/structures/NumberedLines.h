// Line reading for the structure readers: a line source that counts its lines, so that a
// message can name the line at fault, and the element of a name in any letter case.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

#include "model/Molecule.h"
#include "readers/LineSource.h"

class NumberedLines {
public:
    explicit NumberedLines(const std::string& path) : source_(path) {}
    bool isOpen() const { return source_.isOpen(); }
    bool next() {
        if (!source_.next())
            return false;
        ++number_;
        return true;
    }
    std::string_view line() const { return source_.line(); }
    // 1-based number of the line last read: the last line once the input ran out.
    std::size_t number() const { return number_; }

private:
    LineSource source_;
    std::size_t number_ = 0;
};

// The element a symbol names whatever its letter case ("cl", "CL", "Cl"), followed by anything
// that is not a letter ("C.ar", "O_pv", "Fe2+"); 0 when it names none.
inline int elementOfName(std::string_view name) {
    char symbol[2] = {' ', ' '};
    if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0])))
        return 0;
    symbol[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    if (name.size() > 1 && std::isalpha(static_cast<unsigned char>(name[1])))
        symbol[1] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[1])));
    return atomicNumberFromSymbol(std::string_view(symbol, 2), 0);
}
