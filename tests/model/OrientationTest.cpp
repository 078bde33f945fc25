// The standard (principal-axis) orientation and the Z-matrix orientation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

#include <Eigen/Dense>

#include "model/ElementTable.h"
#include "model/Grid.h"
#include "model/Measurements.h"
#include "model/Molecule.h"
#include "model/Orbitals.h"
#include "support/Molecules.h"

namespace {

// A chiral molecule: bromochlorofluoromethane.
Molecule chiral() {
    return moleculeOf({{6, 0.1, 0.2, 0.3},
                       {1, 0.7, 0.9, 0.4},
                       {9, -0.9, 0.8, 0.1},
                       {17, 0.4, -1.2, 1.1},
                       {35, 0.3, -0.4, -1.8}});
}

void expectSameDistances(const Molecule& a, const Molecule& b) {
    for (int i = 0; i < int(a.atoms.size()); ++i)
        for (int j = i + 1; j < int(a.atoms.size()); ++j)
            EXPECT_NEAR(bondLength(a, i, j), bondLength(b, i, j), 1e-9) << i << "-" << j;
}

// Signed volume of the first four atoms: its sign tells a molecule from its mirror image.
double handedness(const Molecule& m) {
    const auto v = [&](int i) {
        return std::array<double, 3>{m.atoms[i].x - m.atoms[0].x, m.atoms[i].y - m.atoms[0].y,
                                     m.atoms[i].z - m.atoms[0].z};
    };
    const auto a = v(1), b = v(2), c = v(3);
    return a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
           a[2] * (b[0] * c[1] - b[1] * c[0]);
}

} // namespace

TEST(StandardOrientation, DiatomicLiesOnTheNewXAxis) {
    Molecule m = moleculeOf({{7, 3.0, -1.0, 2.0}, {7, 3.5, 0.2, 1.1}});
    const double d = bondLength(m, 0, 1);
    m.standardOrientation();
    for (const Atom& a : m.atoms) {
        EXPECT_NEAR(a.y, 0.0, 1e-12);
        EXPECT_NEAR(a.z, 0.0, 1e-12);
        EXPECT_NEAR(std::fabs(a.x), d / 2, 1e-12);
    }
    EXPECT_NEAR(m.atoms[0].x, -m.atoms[1].x, 1e-12);
}

TEST(StandardOrientation, CentreIsTheCentreOfNuclearCharge) {
    Molecule m = moleculeOf({{8, 1.0, 2.0, 3.0}, {1, 1.96, 2.0, 3.0}, {1, 0.76, 2.93, 3.0}});
    const Molecule before = m;
    m.standardOrientation();
    // The origin is (8 rO + rH1 + rH2) / 10, so that weighted sum vanishes afterwards.
    double sx = 0, sy = 0, sz = 0;
    for (const Atom& a : m.atoms) {
        sx += a.atomicNumber * a.x;
        sy += a.atomicNumber * a.y;
        sz += a.atomicNumber * a.z;
    }
    EXPECT_NEAR(sx, 0, 1e-12);
    EXPECT_NEAR(sy, 0, 1e-12);
    EXPECT_NEAR(sz, 0, 1e-12);
    expectSameDistances(before, m);
}

TEST(StandardOrientation, NeverMirrorsAChiralMolecule) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> shift(-5, 5);
    for (int trial = 0; trial < 50; ++trial) {
        Molecule m = chiral();
        for (Atom& a : m.atoms) {
            a.x += trial * 0.01 * shift(random);
            a.y += trial * 0.01 * shift(random);
        }
        const Molecule before = m;
        m.standardOrientation();
        EXPECT_GT(handedness(before) * handedness(m), 0.0) << "trial " << trial;
        expectSameDistances(before, m);
    }
}

TEST(StandardOrientation, DoesNothingWithoutGeometry) {
    Molecule m = chiral();
    m.hasGeometry = 0;
    const Molecule before = m;
    m.standardOrientation();
    EXPECT_EQ(m.atoms[3].x, before.atoms[3].x);
    Molecule empty;
    empty.hasGeometry = 1;
    empty.standardOrientation();
    EXPECT_TRUE(empty.atoms.empty());
}

TEST(ZMatrixOrientation, PutsTheThreeAtomsIntoTheirFrame) {
    Molecule m = chiral();
    const Molecule before = m;
    m.zMatrixOrientation(2, 4, 1);
    EXPECT_NEAR(m.atoms[2].x, 0, 1e-12);
    EXPECT_NEAR(m.atoms[2].y, 0, 1e-12);
    EXPECT_NEAR(m.atoms[2].z, 0, 1e-12);
    EXPECT_NEAR(m.atoms[4].x, 0, 1e-12);
    EXPECT_NEAR(m.atoms[4].y, 0, 1e-12);
    EXPECT_NEAR(m.atoms[4].z, bondLength(before, 2, 4), 1e-12);
    EXPECT_NEAR(m.atoms[1].x, 0, 1e-12);
    EXPECT_LT(m.atoms[1].y, 0);
    expectSameDistances(before, m);
    EXPECT_GT(handedness(before) * handedness(m), 0.0);
}

TEST(ZMatrixOrientation, UndefinedTurnsAreTheIdentity) {
    // Given twice in a row, atom b already lies on the z axis (rho = 0).
    Molecule m = chiral();
    m.zMatrixOrientation(0, 1, 2);
    const Molecule once = m;
    m.zMatrixOrientation(0, 1, 2);
    for (std::size_t i = 0; i < m.atoms.size(); ++i) {
        EXPECT_NEAR(m.atoms[i].x, once.atoms[i].x, 1e-12);
        EXPECT_NEAR(m.atoms[i].y, once.atoms[i].y, 1e-12);
        EXPECT_NEAR(m.atoms[i].z, once.atoms[i].z, 1e-12);
    }
    // Coincident a and b, and p on the line through a and b: coordinates stay finite.
    Molecule line = moleculeOf({{6, 1, 1, 1}, {6, 1, 1, 1}, {6, 2, 2, 2}, {6, 0, 3, 1}});
    line.zMatrixOrientation(0, 1, 2);
    Molecule collinear = moleculeOf({{6, 0, 0, 0}, {6, 1, 1, 1}, {6, 2, 2, 2}});
    collinear.zMatrixOrientation(0, 1, 2);
    for (const Molecule* r : {&line, &collinear})
        for (const Atom& a : r->atoms)
            EXPECT_TRUE(std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z));
    EXPECT_NEAR(collinear.atoms[2].z, std::sqrt(12.0), 1e-12);
}

TEST(ZMatrixOrientation, IndicesOutsideTheAtomsChangeNothing) {
    for (const std::array<int, 3>& indices :
         {std::array<int, 3>{0, 1, 5}, {-1, 0, 1}, {0, 7, 1}, {2147483647, 0, 1}}) {
        Molecule m = chiral();
        const Molecule before = m;
        m.zMatrixOrientation(indices[0], indices[1], indices[2]);
        for (std::size_t i = 0; i < m.atoms.size(); ++i)
            EXPECT_EQ(m.atoms[i].x, before.atoms[i].x);
    }
    Molecule two = moleculeOf({{6, 0, 0, 0}, {6, 1, 0, 0}});
    two.zMatrixOrientation(0, 1, 2);
    EXPECT_EQ(two.atoms[1].x, 1.0);
}

namespace {

// Three frames of the chiral molecule, each a little moved, with frame 1 shown.
Molecule withFrames() {
    Molecule m = chiral();
    std::mt19937 random(5);
    std::uniform_real_distribution<double> jitter(-0.3, 0.3);
    for (int k = 0; k < 3; ++k) {
        Frame frame;
        for (const Atom& a : m.atoms)
            frame.positions.push_back(
                {a.x + jitter(random) + k, a.y + jitter(random), a.z + jitter(random) - k});
        m.frames.push_back(frame);
    }
    m.showFrame(1);
    return m;
}

// All points of all frames, so that distances between frames are compared too.
std::vector<Position> allPoints(const Molecule& m) {
    std::vector<Position> points;
    for (const Frame& frame : m.frames)
        points.insert(points.end(), frame.positions.begin(), frame.positions.end());
    return points;
}

double distance(const Position& a, const Position& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                     (a.z - b.z) * (a.z - b.z));
}

double frameHandedness(Molecule m, std::size_t k) {
    m.showFrame(k);
    return handedness(m);
}

} // namespace

// Both commands move every frame by the rigid motion that moved the shown one: the shown
// frame ends where the atoms are, every distance within and between frames is kept, and no
// frame is mirrored.
TEST(Orientation, EveryFrameTurnsWithTheShownOne) {
    struct Command {
        const char* name;
        void (*apply)(Molecule&);
    };
    const Command commands[] = {
        {"standard", [](Molecule& m) { m.standardOrientation(); }},
        {"z-matrix", [](Molecule& m) { m.zMatrixOrientation(2, 0, 3); }},
    };
    for (const Command& command : commands) {
        SCOPED_TRACE(command.name);
        const Molecule before = withFrames();
        Molecule m = before;
        command.apply(m);

        for (std::size_t i = 0; i < m.atoms.size(); ++i) {
            EXPECT_NEAR(m.frames[1].positions[i].x, m.atoms[i].x, 1e-12);
            EXPECT_NEAR(m.frames[1].positions[i].y, m.atoms[i].y, 1e-12);
            EXPECT_NEAR(m.frames[1].positions[i].z, m.atoms[i].z, 1e-12);
        }
        const std::vector<Position> a = allPoints(before), b = allPoints(m);
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i)
            for (std::size_t j = i + 1; j < a.size(); ++j)
                ASSERT_NEAR(distance(a[i], a[j]), distance(b[i], b[j]), 1e-9) << i << "-" << j;
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_GT(frameHandedness(before, k) * frameHandedness(m, k), 0.0) << "frame " << k;
        // Something moved: the commands are not the identity on these coordinates.
        EXPECT_GT(std::fabs(m.frames[0].positions[0].x - before.frames[0].positions[0].x) +
                      std::fabs(m.frames[2].positions[4].z - before.frames[2].positions[4].z),
                  1e-3);
    }
}

// The Z-matrix command on the shown frame puts its origin atom at the origin; stepping to
// another frame and back shows the turned coordinates.
TEST(Orientation, ShowingAFrameAfterTurningShowsItTurned) {
    Molecule m = withFrames();
    m.zMatrixOrientation(0, 1, 2);
    m.showFrame(0);
    m.showFrame(1);
    EXPECT_NEAR(m.atoms[0].x, 0.0, 1e-12);
    EXPECT_NEAR(m.atoms[0].y, 0.0, 1e-12);
    EXPECT_NEAR(m.atoms[0].z, 0.0, 1e-12);
    EXPECT_NEAR(m.atoms[1].x, 0.0, 1e-12);
    EXPECT_NEAR(m.atoms[1].y, 0.0, 1e-12);
    EXPECT_GT(m.atoms[1].z, 0.0);
}

// Both commands turn the modes' displacements and the forces with the atoms: a displacement
// set to the vector from atom 1 to each atom is that vector again after the turn.
TEST(Orientation, ModeDisplacementsAndForcesTurnWithTheAtoms) {
    const struct {
        const char* name;
        void (*orient)(Molecule&);
    } commands[] = {
        {"standard", [](Molecule& m) { m.standardOrientation(); }},
        {"Z-matrix", [](Molecule& m) { m.zMatrixOrientation(1, 2, 3); }},
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command.name);
        Molecule m = chiral();
        const auto fromFirst = [&m](std::size_t i) {
            return std::array<double, 3>{m.atoms[i].x - m.atoms[0].x, m.atoms[i].y - m.atoms[0].y,
                                         m.atoms[i].z - m.atoms[0].z};
        };
        VibrationMode mode;
        for (std::size_t i = 0; i < m.atoms.size(); ++i) {
            const auto v = fromFirst(i);
            Atom d;
            d.x = v[0];
            d.y = v[1];
            d.z = v[2];
            mode.displacements.push_back(d);
            m.forces.push_back({m.atoms[i].atomicNumber, v[0], v[1], v[2]});
        }
        m.modes.push_back(mode);
        command.orient(m);
        for (std::size_t i = 0; i < m.atoms.size(); ++i) {
            const auto v = fromFirst(i);
            const Atom& d = m.modes[0].displacements[i];
            const AtomForce& f = m.forces[i];
            for (int k = 0; k < 3; ++k) {
                const double expected = v[static_cast<std::size_t>(k)];
                EXPECT_NEAR((k == 0 ? d.x : k == 1 ? d.y : d.z), expected, 1e-9) << i;
                EXPECT_NEAR((k == 0 ? f.x : k == 1 ? f.y : f.z), expected, 1e-9) << i;
            }
        }
    }
}

namespace {

// The atoms' own frame: the first atom and three axes built from the next two, which every
// rigid motion carries along, so a point given in it names the same place before and after.
struct AtomFrame {
    Eigen::Vector3d origin, e1, e2, e3; // angstrom
    explicit AtomFrame(const Molecule& m) {
        const auto at = [&](int i) {
            const Atom& a = m.atoms[static_cast<std::size_t>(i)];
            return Eigen::Vector3d(a.x, a.y, a.z);
        };
        origin = at(0);
        e1 = at(1) - origin;
        e2 = at(2) - origin;
        e3 = e1.cross(e2);
    }
    Eigen::Matrix3d axes() const {
        Eigen::Matrix3d a;
        a << e1, e2, e3;
        return a;
    }
    Eigen::Vector3d place(const Eigen::Vector3d& c) const { return origin + axes() * c; }
    Eigen::Vector3d coordinatesOf(const Eigen::Vector3d& p) const {
        return axes().colPivHouseholderQr().solve(p - origin);
    }
};

// Orbitals over s, p and pure d shells on three of the atoms, and an oblique grid near them.
void addFields(Molecule& m) {
    auto orbitals = std::make_shared<Orbitals>();
    const struct {
        int atom, l;
        double exponent;
    } shells[] = {{0, 0, 1.1}, {3, 1, 0.8}, {4, 2, 0.5}};
    for (const auto& s : shells) {
        Shell shell;
        shell.atom = s.atom;
        const Atom& a = m.atoms[static_cast<std::size_t>(s.atom)];
        shell.centreBohr = {a.x * UnitConstants::angstromToBohr,
                            a.y * UnitConstants::angstromToBohr,
                            a.z * UnitConstants::angstromToBohr};
        shell.l = s.l;
        shell.pure = true;
        shell.exponents = {s.exponent};
        shell.coefficients = {1.0};
        normaliseContraction(shell);
        orbitals->basis.shells.push_back(shell);
    }
    orbitals->basis.index();
    OrbitalSet set;
    set.energies = {-0.5, 0.1};
    set.occupations = {2.0, 0.0};
    set.coefficients = Eigen::MatrixXd::Zero(orbitals->basis.functionCount, 2);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coefficient(-1.0, 1.0);
    for (Eigen::Index i = 0; i < set.coefficients.size(); ++i)
        set.coefficients(i) = coefficient(random);
    orbitals->sets.push_back(set);
    m.orbitals = orbitals;

    auto grid = std::make_shared<ScalarGrid>();
    grid->origin = {-1.0, 0.5, 2.0};
    grid->axes = {{{0.3, 0.1, 0.0}, {0.0, 0.25, 0.05}, {0.02, 0.0, 0.2}}};
    grid->counts = {2, 2, 2};
    grid->values.assign(8, 0.0f);
    m.grids.push_back(grid);
}

// Orbitals and grids move with the atoms under both orientation commands: the orbitals'
// values at places named in the atoms' frame, and the grid's origin and steps, stay.
TEST(Orientation, OrbitalsAndGridsMoveWithTheAtoms) {
    const struct {
        const char* name;
        void (*orient)(Molecule&);
    } cases[] = {{"standard", [](Molecule& m) { m.standardOrientation(); }},
                 {"z-matrix", [](Molecule& m) { m.zMatrixOrientation(3, 1, 4); }}};
    const Eigen::Vector3d places[] = {{0.1, 0.2, 0.3}, {-0.4, 0.5, -0.2}, {0.6, -0.3, 0.2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Molecule m = chiral();
        addFields(m);
        const Molecule before = m;
        const AtomFrame was(before);
        c.orient(m);
        const AtomFrame now(m);
        ASSERT_NE(m.orbitals, before.orbitals) << "moved orbitals are new ones";
        for (const Eigen::Vector3d& place : places) {
            const Eigen::Vector3d p = was.place(place) * UnitConstants::angstromToBohr;
            const Eigen::Vector3d q = now.place(place) * UnitConstants::angstromToBohr;
            for (int k = 0; k < 2; ++k) {
                const double old = orbitalValue(before.orbitals->basis, before.orbitals->sets[0], k,
                                                {p.x(), p.y(), p.z()});
                const double moved =
                    orbitalValue(m.orbitals->basis, m.orbitals->sets[0], k, {q.x(), q.y(), q.z()});
                EXPECT_GT(std::fabs(old), 1e-4) << "a place where the orbital is not small";
                EXPECT_NEAR(moved, old, 1e-9 * std::max(1.0, std::fabs(old)));
            }
        }
        const ScalarGrid& g0 = *before.grids[0];
        const ScalarGrid& g1 = *m.grids[0];
        const auto vec = [](const std::array<double, 3>& a) {
            return Eigen::Vector3d(a[0], a[1], a[2]);
        };
        const Eigen::Vector3d origin0 =
            was.coordinatesOf(vec(g0.origin) / UnitConstants::angstromToBohr);
        const Eigen::Vector3d origin1 =
            now.coordinatesOf(vec(g1.origin) / UnitConstants::angstromToBohr);
        EXPECT_LT((origin1 - origin0).norm(), 1e-9);
        for (std::size_t k = 0; k < 3; ++k) {
            const Eigen::Vector3d step0 = was.axes().colPivHouseholderQr().solve(vec(g0.axes[k]));
            const Eigen::Vector3d step1 = now.axes().colPivHouseholderQr().solve(vec(g1.axes[k]));
            EXPECT_LT((step1 - step0).norm(), 1e-9) << "axis " << k;
        }
        EXPECT_EQ(g1.values, g0.values);
    }
}

} // namespace
