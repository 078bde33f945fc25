// Orbital names of the command-line tools, parsed and looked up in a file's orbitals.
#include "model/OrbitalChoice.h"

#include <charconv>
#include <cstring>
#include <string_view>
#include <tuple>
#include <utility>

namespace {

// Accepts only one to seven ASCII digits, so the value is at most 9999999 and fits an int, and
// from_chars has nothing left to reject. A sign, a blank or an empty text gives nothing; leading
// zeros pass ("007" gives 7).
std::optional<int> wholeNumber(std::string_view text) {
    if (text.empty() || text.size() > 7)
        return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9')
            return std::nullopt;
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

} // namespace

// The cases are tried in order: the whole text as "density" or "spin" (so "alpha:density" is
// refused), then an optional spin prefix, then "homo"/"lumo", then a plain number. For example,
// "beta:lumo+2" gives spin beta, from lumo and offset 2.
std::optional<OrbitalChoice> parseOrbitalChoice(const std::string& text) {
    OrbitalChoice choice;
    choice.text = text;
    if (text == "density" || text == "spin") {
        choice.kind = text == "density" ? GridField::Kind::density : GridField::Kind::spinDensity;
        return choice;
    }
    std::string_view rest = text;
    // At most one prefix is taken off; a second one is left in `rest` and makes the later parsing
    // fail.
    for (const auto& [prefix, spin] : {std::pair{"alpha:", OrbitalChoice::Spin::alpha},
                                       std::pair{"beta:", OrbitalChoice::Spin::beta}})
        if (rest.substr(0, std::strlen(prefix)) == prefix) {
            choice.spin = spin;
            rest.remove_prefix(std::strlen(prefix));
            break;
        }
    // Each word allows only its own sign: "homo+1" and "lumo-1" are refused. A bare "homo" keeps
    // offset 0.
    for (const auto& [word, from, sign] : {std::tuple{"homo", OrbitalChoice::From::homo, '-'},
                                           std::tuple{"lumo", OrbitalChoice::From::lumo, '+'}})
        if (rest.substr(0, 4) == word) {
            choice.from = from;
            rest.remove_prefix(4);
            if (rest.empty())
                return choice;
            if (rest[0] != sign)
                return std::nullopt;
            const auto k = wholeNumber(rest.substr(1));
            if (!k)
                return std::nullopt;
            choice.offset = sign == '-' ? -*k : *k;
            return choice;
        }
    // A bare number counts from 1, so "0" is refused.
    const auto number = wholeNumber(rest);
    if (!number || *number < 1)
        return std::nullopt;
    choice.offset = *number;
    return choice;
}

// The first set in file order that is restricted, or has the wanted spin, is taken; an unspecified
// spin asks for alpha. The index counts from 0: "12" gives 11. With HOMO index 4, "homo-1" gives 3
// and "lumo+2" gives 4 + 1 + 2 = 7.
std::optional<GridField> resolveOrbitalChoice(const Orbitals& orbitals, const OrbitalChoice& choice,
                                              std::string& error) {
    if (choice.kind != GridField::Kind::orbital)
        return GridField{choice.kind, 0, 0};
    int set = -1;
    for (std::size_t s = 0; s < orbitals.sets.size() && set < 0; ++s) {
        const Spin spin = orbitals.sets[s].spin;
        if (spin == Spin::restricted ||
            spin == (choice.spin == OrbitalChoice::Spin::beta ? Spin::beta : Spin::alpha))
            set = static_cast<int>(s);
    }
    if (set < 0) {
        error = choice.text + ": the file has no such orbitals";
        return std::nullopt;
    }
    const OrbitalSet& chosen = orbitals.sets[static_cast<std::size_t>(set)];
    int index = choice.offset - 1;
    if (choice.from != OrbitalChoice::From::number) {
        if (chosen.homo < 0) {
            error = choice.text + ": no orbital is occupied";
            return std::nullopt;
        }
        index = chosen.homo + (choice.from == OrbitalChoice::From::lumo ? 1 : 0) + choice.offset;
    }
    if (index < 0 || index >= chosen.coefficients.cols()) {
        error = choice.text + ": there is no such orbital (the file has " +
                std::to_string(chosen.coefficients.cols()) + ")";
        return std::nullopt;
    }
    return GridField{GridField::Kind::orbital, set, index};
}
