// Orbitals written by the tests: a basis of every shell kind (s to h) on three centres with
// fixed pseudo-random coefficients, restricted and unrestricted. They need not be orthonormal:
// the evaluator is compared with the exact point values of the same coefficients.
#pragma once

#include <random>

#include "model/Orbitals.h"

namespace OrbitalFixtures {

inline Basis everyShell(bool pure) {
    const std::array<double, 3> centres[] = {{0.0, 0.0, 0.0}, {1.9, 0.4, -0.7}, {-1.1, 1.6, 0.8}};
    struct Kind {
        int l;
        std::vector<double> exponents, coefficients;
    } kinds[] = {
        {0, {54.0, 8.2, 1.8}, {0.15, 0.53, 0.44}},
        {0, {0.35}, {1.0}},
        {1, {7.9, 1.7, 0.42}, {0.07, 0.33, 0.74}},
        {2, {1.1, 0.31}, {0.6, 0.5}},
        {3, {0.9}, {1.0}},
        {4, {1.4, 0.6}, {0.5, 0.6}},
        {5, {0.8}, {1.0}},
    };
    Basis basis;
    for (int c = 0; c < 3; ++c)
        for (const Kind& kind : kinds) {
            if (c > 0 && kind.l > 3)
                continue; // g and h only on the first centre
            Shell shell;
            shell.atom = c;
            shell.centreBohr = centres[c];
            shell.l = kind.l;
            shell.pure = pure;
            shell.exponents = kind.exponents;
            shell.coefficients = kind.coefficients;
            normaliseContraction(shell);
            basis.shells.push_back(shell);
        }
    basis.index();
    return basis;
}

inline OrbitalSet randomSet(int functions, int orbitals, Spin spin, std::vector<double> occupied,
                            unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> coefficient(-1.0, 1.0);
    OrbitalSet set;
    set.spin = spin;
    set.coefficients.resize(functions, orbitals);
    for (int o = 0; o < orbitals; ++o) {
        for (int f = 0; f < functions; ++f)
            set.coefficients(f, o) = coefficient(random);
        set.energies.push_back(-1.0 + 0.1 * o);
        set.occupations.push_back(
            o < static_cast<int>(occupied.size()) ? occupied[static_cast<std::size_t>(o)] : 0.0);
        set.symmetries.emplace_back();
    }
    set.homo = static_cast<int>(occupied.size()) - 1;
    return set;
}

// One restricted set of 12 orbitals: two doubly occupied, one singly.
inline Orbitals mixedShells(bool pure) {
    Orbitals orbitals;
    orbitals.basis = everyShell(pure);
    orbitals.sets.push_back(
        randomSet(orbitals.basis.functionCount, 12, Spin::restricted, {2.0, 2.0, 1.0}, 7));
    return orbitals;
}

// Alpha (three electrons) and beta (two) sets over the pure basis.
inline Orbitals unrestricted() {
    Orbitals orbitals;
    orbitals.basis = everyShell(true);
    orbitals.sets.push_back(
        randomSet(orbitals.basis.functionCount, 8, Spin::alpha, {1.0, 1.0, 1.0}, 11));
    orbitals.sets.push_back(randomSet(orbitals.basis.functionCount, 8, Spin::beta, {1.0, 1.0}, 13));
    return orbitals;
}

} // namespace OrbitalFixtures
