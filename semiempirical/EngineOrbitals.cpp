// The engine's orbitals in the canonical form: its STO-6G functions as s and p shells, and its
// eigenvectors, which live in the Loewdin-orthogonalised basis, carried back to the STO-6G
// functions by S^-1/2 (Loewdin, J. Chem. Phys. 18, 365 (1950): phi' = phi S^-1/2, so an orbital
// with coefficients C' over phi' has S^-1/2 C' over phi).
#include "semiempirical/EngineOrbitals.h"

#include <cmath>

#include "model/BondPerception.h"
#include "model/ElementTable.h"
#include "semiempirical/Mindo3Calculator.h"
#include "semiempirical/Mindo3Job.h"

namespace EngineOrbitals {

// Any value other than Engine::mindo3 is named as extended Hueckel.
const char* engineName(Engine engine) {
    return engine == Engine::mindo3 ? "MINDO/3" : "extended Hueckel";
}

// A HuckelCalculator is built only for its basis, which lists each atom's functions as type 0 (s)
// and then types 1 to 3 (p). Type 0 opens an s shell (l = 0) and type 1 opens a p shell (l = 1),
// so an atom with four functions gives two shells. Centres are converted from angstrom to bohr.
Basis engineBasis(const std::vector<Atom>& atoms) {
    const HuckelCalculator calculator(atoms);
    Basis basis;
    for (const BasisFunction& f : calculator.basis) {
        if (f.type > 1)
            continue; // py and pz belong to the p shell opened at px
        const Atom& atom = atoms[static_cast<std::size_t>(f.atom)];
        Shell shell;
        shell.atom = f.atom;
        shell.centreBohr = {atom.x * UnitConstants::angstromToBohr,
                            atom.y * UnitConstants::angstromToBohr,
                            atom.z * UnitConstants::angstromToBohr};
        shell.l = f.type == 0 ? 0 : 1;
        // The engine's primitives are normalised Gaussians, as the canonical form's are.
        shell.exponents.assign(f.exponents.begin(), f.exponents.end());
        shell.coefficients.assign(f.coefficients.begin(), f.coefficients.end());
        normaliseContraction(shell);
        basis.shells.push_back(std::move(shell));
    }
    basis.index();
    return basis;
}

} // namespace EngineOrbitals

namespace {

// An Orbitals with no sets marks refusal, which is how callers such as orbitalsToDraw tell failure
// from success.
Orbitals refused(const std::string& why, std::string* error) {
    if (error)
        *error = why;
    return {};
}

// Eigenvectors of the engine (columns, orthogonalised basis) and their energies (eV) as one
// restricted set over the canonical basis.
Orbitals canonicalOrbitals(const std::vector<Atom>& atoms, const Eigen::MatrixXd& vectors,
                           const Eigen::VectorXd& energiesEv, int electrons, std::string* error) {
    Orbitals orbitals;
    orbitals.basis = EngineOrbitals::engineBasis(atoms);
    const Eigen::Index n = orbitals.basis.functionCount;
    // The engine's square eigenvector matrix and its energies must have exactly one row per
    // canonical function, or S^-1/2 C cannot be formed.
    if (vectors.rows() != n || vectors.cols() != n || energiesEv.size() != n)
        return refused("the engine's orbitals do not match its basis", error);
    const Eigen::MatrixXd overlap = overlapMatrix(orbitals.basis);
    const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(overlap);
    const Eigen::VectorXd lambda = solver.eigenvalues();
    // The test is relative to the largest eigenvalue, and the negated comparison also refuses NaN
    // eigenvalues. The n > 0 guard is needed because minCoeff on an empty vector is undefined.
    if (n > 0 && !(lambda.minCoeff() > 1e-10 * lambda.maxCoeff()))
        return refused("the overlap matrix is singular (atoms on top of each other)", error);
    // S^-1/2 = V diag(lambda^-1/2) V^T, built from the overlap's eigenvectors V and eigenvalues
    // lambda.
    const Eigen::MatrixXd inverseRoot = solver.eigenvectors() *
                                        lambda.cwiseSqrt().cwiseInverse().asDiagonal() *
                                        solver.eigenvectors().transpose();

    OrbitalSet set;
    // Rows follow the canonical functions and each column is one orbital, carried back from the
    // orthogonalised basis.
    set.coefficients = inverseRoot * vectors;
    for (Eigen::Index k = 0; k < n; ++k) {
        set.energies.push_back(energiesEv(k) / EngineOrbitals::electronVoltsPerHartree);
        // Both engines' solvers give ascending eigenvalues, so orbitals fill from the lowest. With
        // 5 electrons: k = 0 leaves 5 and takes 2, k = 1 leaves 3 and takes 2, k = 2 leaves 1 and
        // takes 1, k = 3 leaves -1 and takes 0, and homo ends at 2.
        const int left = electrons - 2 * static_cast<int>(k);
        set.occupations.push_back(left >= 2 ? 2.0 : left == 1 ? 1.0 : 0.0);
        if (left > 0)
            set.homo = static_cast<int>(k);
    }
    // One empty symmetry label per orbital keeps the vector the same length as the energies.
    set.symmetries.assign(static_cast<std::size_t>(n), std::string());
    orbitals.sets.push_back(std::move(set));
    measureOrbitals(orbitals);
    return orbitals;
}

} // namespace

Orbitals engineOrbitals(const Molecule& molecule, Engine engine, int charge, std::string* error,
                        const std::function<bool()>& keepGoing) {
    const std::vector<Atom>& atoms = molecule.atoms;
    if (atoms.empty())
        return refused("there are no atoms", error);
    if (engine == Engine::huckel) {
        if (!BondPerception::takesHuckelRoute(atoms))
            return refused("the extended Hueckel orbitals take at most " +
                               std::to_string(BondPerception::largestHuckelMolecule) +
                               " atoms of hydrogen to neon (without helium, lithium and "
                               "beryllium)",
                           error);
        HuckelCalculator calculator(atoms);
        const int electrons = calculator.ElectronCount(charge);
        // A large positive charge makes the count negative. More than two electrons per basis
        // function cannot be placed.
        if (electrons < 0 || electrons > 2 * calculator.basisCount)
            return refused("the charge " + std::to_string(charge) + " leaves " +
                               std::to_string(electrons) + " valence electrons for " +
                               std::to_string(calculator.basisCount) + " orbitals",
                           error);
        // RunHuckel sets overlapSingular when an overlap eigenvalue is at or below its threshold,
        // or when the overlap is not finite.
        calculator.RunHuckel();
        if (calculator.overlapSingular)
            return refused("the overlap matrix is singular (atoms on top of each other)", error);
        return canonicalOrbitals(atoms, calculator.orbitals, calculator.orbitalEnergies, electrons,
                                 error);
    }

    Mindo3::JobSettings settings;
    settings.charge = charge;
    settings.keepGoing = keepGoing;
    // A refusal from the MINDO/3 job checks, such as a missing parameter or the atom count, comes
    // back as one line.
    const std::string why = Mindo3::jobError(atoms, settings, 1);
    if (!why.empty())
        return refused(why, error);
    Mindo3::Evaluator evaluator(atoms, settings);
    // Evaluation runs the SCF at the shown positions and leaves its kept density in
    // evaluator.calculator.
    if (!evaluator.evaluate(evaluator.positions()))
        return refused(evaluator.error, error);
    // The evaluator keeps the lower of two SCF solutions, whose orbitals it need not have
    // kept: the Fock matrix of the kept density gives them again.
    Mindo3Calculator& calculator = evaluator.calculator;
    // The three builds must come before the sum below, because they fill coreHamiltonian,
    // oneCentreFock and twoCentreFock from the kept density.
    calculator.BuildCoreHamiltonian();
    calculator.BuildOneCentreTerms();
    calculator.BuildTwoCentreTerms();
    const Eigen::MatrixXd fock =
        calculator.coreHamiltonian + calculator.oneCentreFock + calculator.twoCentreFock;
    const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(fock);
    return canonicalOrbitals(atoms, solver.eigenvectors(), solver.eigenvalues(),
                             calculator.ElectronCount(charge), error);
}

std::shared_ptr<const Orbitals> orbitalsToDraw(const Molecule& molecule,
                                               std::optional<Engine> engine, std::string* error) {
    // A file's own orbitals win whenever any of their sets has coefficients. The shared pointer is
    // returned as-is.
    if (molecule.orbitals)
        for (const OrbitalSet& set : molecule.orbitals->sets)
            if (set.hasCoefficients())
                return molecule.orbitals;
    std::string why;
    if (engine) {
        // Engine orbitals are always computed for the neutral molecule.
        auto orbitals = std::make_shared<Orbitals>(engineOrbitals(molecule, *engine, 0, &why));
        if (!orbitals->sets.empty())
            return orbitals;
        if (error)
            *error = std::string(EngineOrbitals::engineName(*engine)) + ": " + why;
        return nullptr;
    }
    // With no engine chosen, MINDO/3 is tried first and its reason is kept in why. Hueckel is
    // tried next with its own reason, so both reasons can be reported.
    auto mindo3 = std::make_shared<Orbitals>(engineOrbitals(molecule, Engine::mindo3, 0, &why));
    if (!mindo3->sets.empty())
        return mindo3;
    std::string huckelWhy;
    auto huckel =
        std::make_shared<Orbitals>(engineOrbitals(molecule, Engine::huckel, 0, &huckelWhy));
    if (!huckel->sets.empty())
        return huckel;
    if (error) {
        // A file whose own orbitals could not be read says so first.
        *error = molecule.orbitals && !molecule.orbitals->error.empty()
                     ? molecule.orbitals->error
                     : "the file has no orbitals, and neither engine takes the molecule "
                       "(MINDO/3: " +
                           why + "; extended Hueckel: " + huckelWhy + ")";
    }
    return nullptr;
}
