// Molecules written out in tests as element number and coordinates per atom.
#pragma once

#include <initializer_list>
#include <vector>

#include "model/Molecule.h"

struct AtomAt {
    int atomicNumber;
    double x, y, z;
};

inline std::vector<Atom> atomsOf(std::initializer_list<AtomAt> list) {
    std::vector<Atom> result;
    for (const AtomAt& a : list) {
        Atom atom;
        atom.atomicNumber = a.atomicNumber;
        atom.x = a.x;
        atom.y = a.y;
        atom.z = a.z;
        result.push_back(atom);
    }
    return result;
}

// A document holding those atoms as one read geometry.
inline Molecule moleculeOf(std::initializer_list<AtomAt> list) {
    Molecule m;
    m.atoms = atomsOf(list);
    m.hasGeometry = 1;
    return m;
}
