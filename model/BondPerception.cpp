// Bond perception: which atoms are bonded, and how thick each bond is drawn.
#include <algorithm>
#include <cmath>

#include "model/ElementTable.h"
#include "model/Molecule.h"

namespace {

// Two atoms are bonded when closer than the sum of their van der Waals radii plus the
// (negative) offset; the drawn radius grows as the bond gets shorter.
void appendDistanceRuleBonds(Molecule& m) {
    const std::size_t n = m.atoms.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Atom& a = m.atoms[i];
        for (std::size_t j = i + 1; j < n; ++j) {
            const Atom& b = m.atoms[j];
            const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
            const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
            const double limit = static_cast<double>(ElementTable::vdwRadius(a.atomicNumber)) +
                                 static_cast<double>(ElementTable::vdwRadius(b.atomicNumber)) +
                                 m.bondLimitOffset;
            if (d < limit) {
                Bond bond;
                bond.atomA = static_cast<int>(j + 1);
                bond.atomB = static_cast<int>(i + 1);
                bond.radius = limit * m.bondRadiusFactor / d;
                m.bonds.push_back(bond);
            }
        }
    }
}

} // namespace

void Molecule::perceiveBonds() {
    // The extended Hueckel route for small molecules of light elements arrives with the
    // engine; until then every molecule takes the distance rule.
    appendDistanceRuleBonds(*this);
}
