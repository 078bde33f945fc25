// The two orientation commands: principal axes of the nuclear-charge distribution, and the
// frame of three chosen atoms in which a Z-matrix is written.
#include <cmath>
#include <memory>

#include <Eigen/Dense>

#include "model/ElementTable.h"
#include "model/Grid.h"
#include "model/Molecule.h"
#include "model/Orbitals.h"

namespace {

// Every frame turns with the shown one: r -> turn (r - origin), the same rigid motion that
// moved the atoms, so that stepping through the frames after an orientation command shows
// the molecule in the new frame of reference throughout.
void moveFrames(std::vector<Frame>& frames, const Eigen::Vector3d& origin,
                const Eigen::Matrix3d& turn) {
    for (Frame& frame : frames)
        for (Position& p : frame.positions) {
            const Eigen::Vector3d r = turn * (Eigen::Vector3d(p.x, p.y, p.z) - origin);
            p = {r.x(), r.y(), r.z()};
        }
}

// The mode displacements and the forces are vectors given in the atoms' axes: they turn with
// the atoms (no shift), or the animation and the arrows would move the atoms the wrong way.
void turnVectors(Molecule& m, const Eigen::Matrix3d& rotation) {
    const auto turn = [&rotation](double& x, double& y, double& z) {
        const Eigen::Vector3d r = rotation * Eigen::Vector3d(x, y, z);
        x = r.x();
        y = r.y();
        z = r.z();
    };
    for (VibrationMode& mode : m.modes)
        for (Atom& d : mode.displacements)
            turn(d.x, d.y, d.z);
    for (AtomForce& f : m.forces)
        turn(f.x, f.y, f.z);
}

// Orbitals and grids are fields in the atoms' axes: they move with the atoms by the same
// r -> turn (r - origin), so that a surface stays on its molecule. Both are shared and never
// changed in place; the moved ones are new.
void moveFields(Molecule& m, const Eigen::Vector3d& originAngstrom, const Eigen::Matrix3d& turn) {
    const Eigen::Vector3d shiftBohr = -(turn * originAngstrom) * UnitConstants::angstromToBohr;
    if (m.orbitals) {
        auto moved = std::make_shared<Orbitals>(*m.orbitals);
        rotateOrbitals(*moved, turn, shiftBohr);
        m.orbitals = std::move(moved);
    }
    for (auto& grid : m.grids) {
        auto moved = std::make_shared<ScalarGrid>(*grid);
        const Eigen::Vector3d o =
            turn * Eigen::Vector3d(grid->origin[0], grid->origin[1], grid->origin[2]) + shiftBohr;
        moved->origin = {o.x(), o.y(), o.z()};
        for (std::size_t k = 0; k < 3; ++k) {
            const auto& a = grid->axes[k];
            const Eigen::Vector3d t = turn * Eigen::Vector3d(a[0], a[1], a[2]);
            moved->axes[k] = {t.x(), t.y(), t.z()};
        }
        grid = std::move(moved);
    }
}

} // namespace

void Molecule::standardOrientation() {
    if (!hasGeometry || atoms.empty())
        return;

    // Weights are element numbers, not masses: the centre is the centre of nuclear charge.
    double total = 0.0;
    Eigen::Vector3d centre = Eigen::Vector3d::Zero();
    for (const Atom& a : atoms) {
        const double w = a.atomicNumber;
        total += w;
        centre += w * Eigen::Vector3d(a.x, a.y, a.z);
    }
    if (total != 0.0)
        centre /= total;

    Eigen::Matrix3d inertia = Eigen::Matrix3d::Zero();
    for (Atom& a : atoms) {
        a.x -= centre.x();
        a.y -= centre.y();
        a.z -= centre.z();
        const double w = a.atomicNumber;
        inertia(0, 0) += w * (a.y * a.y + a.z * a.z);
        inertia(1, 1) += w * (a.x * a.x + a.z * a.z);
        inertia(2, 2) += w * (a.x * a.x + a.y * a.y);
        inertia(0, 1) -= w * a.x * a.y;
        inertia(0, 2) -= w * a.x * a.z;
        inertia(1, 2) -= w * a.y * a.z;
    }
    inertia(1, 0) = inertia(0, 1);
    inertia(2, 0) = inertia(0, 2);
    inertia(2, 1) = inertia(1, 2);

    // Eigenvalues ascending: the new x axis has the smallest moment, z the largest.
    const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver(inertia);
    if (solver.info() != Eigen::Success) {
        moveFrames(frames, centre, Eigen::Matrix3d::Identity());
        moveFields(*this, centre, Eigen::Matrix3d::Identity());
        return;
    }
    Eigen::Matrix3d axes = solver.eigenvectors();
    // A reflection would show the mirror image of a chiral molecule; turn it into a rotation.
    if (axes.determinant() < 0.0)
        axes.col(2) = -axes.col(2);

    for (Atom& a : atoms) {
        const Eigen::Vector3d r = axes.transpose() * Eigen::Vector3d(a.x, a.y, a.z);
        a.x = r.x();
        a.y = r.y();
        a.z = r.z();
    }
    moveFrames(frames, centre, axes.transpose());
    turnVectors(*this, axes.transpose());
    moveFields(*this, centre, axes.transpose());
}

namespace {

// Rows (-s, c, 0), (-c, -s, 0), (0, 0, 1) with c = u/rho, s = v/rho: turns (u, v) onto the
// negative y axis. When rho is 0 there is nothing to turn, and the identity keeps the
// coordinates finite.
Eigen::Matrix3d turnOntoNegativeY(double u, double v) {
    const double rho = std::sqrt(u * u + v * v);
    if (rho == 0.0)
        return Eigen::Matrix3d::Identity();
    const double c = u / rho, s = v / rho;
    Eigen::Matrix3d r;
    r << -s, c, 0, -c, -s, 0, 0, 0, 1;
    return r;
}

} // namespace

void Molecule::zMatrixOrientation(int originAtom, int axisAtom, int planeAtom) {
    const auto valid = [this](int i) {
        return i >= 0 && static_cast<std::size_t>(i) < atoms.size();
    };
    if (!valid(originAtom) || !valid(axisAtom) || !valid(planeAtom))
        return;

    const Atom origin = atoms[static_cast<std::size_t>(originAtom)];
    for (Atom& a : atoms) {
        a.x -= origin.x;
        a.y -= origin.y;
        a.z -= origin.z;
    }

    const Atom& b = atoms[static_cast<std::size_t>(axisAtom)];
    const Eigen::Matrix3d r1 = turnOntoNegativeY(b.x, b.y);

    // About x: (0, -rho, zb) onto (0, 0, d).
    const double rho = std::sqrt(b.x * b.x + b.y * b.y);
    const double d = std::sqrt(rho * rho + b.z * b.z);
    Eigen::Matrix3d r2 = Eigen::Matrix3d::Identity();
    if (d != 0.0)
        r2 << 1, 0, 0, 0, b.z / d, rho / d, 0, -rho / d, b.z / d;

    const Atom& p = atoms[static_cast<std::size_t>(planeAtom)];
    const Eigen::Vector3d pTurned = r2 * r1 * Eigen::Vector3d(p.x, p.y, p.z);
    const Eigen::Matrix3d r3 = turnOntoNegativeY(pTurned.x(), pTurned.y());

    const Eigen::Matrix3d total = r3 * r2 * r1;
    for (Atom& a : atoms) {
        const Eigen::Vector3d r = total * Eigen::Vector3d(a.x, a.y, a.z);
        a.x = r.x();
        a.y = r.y();
        a.z = r.z();
    }
    moveFrames(frames, Eigen::Vector3d(origin.x, origin.y, origin.z), total);
    turnVectors(*this, total);
    moveFields(*this, Eigen::Vector3d(origin.x, origin.y, origin.z), total);
}
