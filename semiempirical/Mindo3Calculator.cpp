// MINDO/3 (Bingham, Dewar and Lo, J. Am. Chem. Soc. 97, 1285 (1975)): integrals, SCF, heat of
// formation, gradients, Hessian and one BFGS update.
#include "semiempirical/Mindo3Calculator.h"

#include <cmath>
#include <limits>

using Semiempirical::e2;
using Semiempirical::elementParameters;
using Semiempirical::evToKcalPerMol;

namespace {

// Returned by RunScf and HeatOfFormation, and written into every entry of Gradient, whenever
// Mindo3Error reports a problem, so a geometry that cannot be computed yields NaN rather than a
// plausible number.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
// Atoms closer than this are taken as coincident: the core repulsion e2/R has no value.
constexpr double coincidentDistance = 1e-4; // angstrom
// Beyond this the overlap derivatives overflow; no molecule reaches it.
constexpr double largestCoordinate = 1e6; // angstrom
// DIIS starts once no element of F P - P F exceeds this.
constexpr double diisStartError = 0.1; // eV

// Gradient rows (atom) and columns (x, y, z) as one vector of 3N Cartesian coordinates.
Eigen::VectorXd flatten(const Eigen::MatrixXd& gradient) {
    // Entry 3a + k holds column k of row a; for example, the y component of atom 1 lands at index
    // 4. This is the same numbering that Displace and the difference gradients use for
    // coordinates.
    Eigen::VectorXd v(gradient.rows() * 3);
    for (Eigen::Index a = 0; a < gradient.rows(); ++a)
        for (Eigen::Index k = 0; k < 3; ++k)
            v(3 * a + k) = gradient(a, k);
    return v;
}

// Atomic numbers 1, 5 to 9 and 14 to 17 are the only elements the constructor accepts; any other
// element sets parameterError before the pair check runs.
bool hasMindo3Row(int z) {
    return z == 1 || (z >= 5 && z <= 9) || (z >= 14 && z <= 17);
}

// Used only to build error messages; a number outside the symbol table reads as, for example, "the
// element of atomic number 0".
std::string elementName(int z) {
    if (z >= 1 && z <= elementSymbolCount)
        return elementSymbolText(z);
    return "of atomic number " + std::to_string(z);
}

} // namespace

// The pair tables are filled first, so that alpha and beta can be indexed directly by two atomic
// numbers in either order. The atoms are then checked: the first unsupported element stops the
// constructor, and otherwise the first pair without parameters is recorded. Mindo3Error reports
// parameterError before any geometric check.
Mindo3Calculator::Mindo3Calculator(const std::vector<Atom>& atomVector)
    : HuckelCalculator(atomVector) {
    // One slot per atomic number from 0 to maxElement, so rows and columns are indexed by atomic
    // number itself.
    constexpr int size = Semiempirical::maxElement + 1;
    for (int r = 0; r < size; ++r)
        for (int c = r; c < size; ++c) {
            const Semiempirical::PairParameters p = Semiempirical::pairParameters(r, c);
            if (p.found) {
                alpha[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = p.alpha;
                beta[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = p.beta;
            }
        }
    // Copies the upper triangle onto the lower one, so alpha[zb][za] equals alpha[za][zb] for
    // every looked-up pair.
    for (int r = 0; r < size - 1; ++r)
        for (int c = r + 1; c < size; ++c) {
            alpha[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)] =
                alpha[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            beta[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)] =
                beta[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
        }

    // MINDO/3 needs the element rows and every pair of elements present.
    std::vector<int> elements;
    for (const Atom& a : atoms) {
        if (!hasMindo3Row(a.atomicNumber)) {
            parameterError =
                "MINDO/3 has no parameters for the element " + elementName(a.atomicNumber);
            return;
        }
    }
    // The outer condition ends the search after the inner break, so only the first missing pair is
    // reported.
    for (std::size_t i = 0; i < atoms.size() && parameterError.empty(); ++i)
        for (std::size_t j = i + 1; j < atoms.size(); ++j) {
            const int za = atoms[i].atomicNumber, zb = atoms[j].atomicNumber;
            if (!Semiempirical::pairParameters(za, zb).found) {
                parameterError = "MINDO/3 has no parameters for the pair " + elementName(za) + "-" +
                                 elementName(zb);
                break;
            }
        }
}

// Checks run in a fixed order: missing parameters, then coordinates, then coincident atoms, then
// the electron count. The first failure is returned, and an empty string means the geometry can be
// computed.
std::string Mindo3Calculator::Mindo3Error() const {
    if (!parameterError.empty())
        return parameterError;
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        const Atom& a = atoms[i];
        // Written as a negated "<=" so that a NaN coordinate also fails, because every comparison
        // with NaN is false.
        if (!(std::fabs(a.x) <= largestCoordinate && std::fabs(a.y) <= largestCoordinate &&
              std::fabs(a.z) <= largestCoordinate))
            return "the coordinates of atom " + std::to_string(i + 1) +
                   " are not finite or too large";
    }
    // Squared distances are compared against the squared threshold, which is 1e-8 square angstrom,
    // so no square root is needed. Every pair is checked, so the cost grows with the square of the
    // atom count.
    for (std::size_t i = 0; i < atoms.size(); ++i)
        for (std::size_t j = i + 1; j < atoms.size(); ++j)
            if (DistanceSquared(Position(static_cast<int>(i)), Position(static_cast<int>(j))) <
                coincidentDistance * coincidentDistance)
                return "atoms " + std::to_string(i + 1) + " and " + std::to_string(j + 1) +
                       " coincide";
    const int electrons = ElectronCount(charge);
    // A valid count lies between 0 and two per basis function and is even. For example, 9
    // electrons passes the range test but gets the closed-shell message below.
    const bool impossible = electrons < 0 || electrons > 2 * basisCount;
    if (!impossible && electrons % 2 == 0)
        return {};
    const std::string count =
        std::to_string(electrons) + " valence electrons at charge " + std::to_string(charge);
    if (impossible)
        return "charge " + std::to_string(charge) + " leaves an impossible number of electrons (" +
               count + ")";
    return "odd number of electrons (" + count + "): only closed shells are computed";
}

// The caller supplies two functions on the same atom; only f's atom selects the parameters. The
// cases are: s with s gives gss, p with the same p gives gpp, p with a different p gives gp2, and
// s with p gives gsp.
double Mindo3Calculator::OneCentreCoulomb(const BasisFunction& f, const BasisFunction& g) const {
    const Semiempirical::ElementParameters& p =
        elementParameters(atoms[static_cast<std::size_t>(f.atom)].atomicNumber);
    if (f.type == 0 && g.type == 0)
        return p.gss;
    if (f.type > 0 && g.type > 0)
        return f.type == g.type ? p.gpp : p.gp2;
    return p.gsp;
}

double Mindo3Calculator::OneCentreExchange(const BasisFunction& f, const BasisFunction& g) const {
    const Semiempirical::ElementParameters& p =
        elementParameters(atoms[static_cast<std::size_t>(f.atom)].atomicNumber);
    // BuildOneCentreTerms calls this only for two different functions on one atom. Two p functions
    // there always point in different directions and get hp2; an s with a p gets hsp.
    return f.type > 0 && g.type > 0 ? p.hp2 : p.hsp;
}

// Klopman-Ohno form: gamma_AB = e2 / sqrt(R^2 + (e2/G_A + e2/G_B)^2 / 4).
double Mindo3Calculator::Gamma(const Atom& a, const Atom& b) const {
    // At R = 0 with equal G on both atoms, the root becomes e2/G and gamma reduces to G itself. At
    // large R, gamma approaches e2/R.
    const double r2 = DistanceSquared({a.x, a.y, a.z}, {b.x, b.y, b.z});
    const double ga = elementParameters(a.atomicNumber).g;
    const double gb = elementParameters(b.atomicNumber).g;
    return e2 / std::sqrt(r2 + 0.25 * Power(e2 / gb + e2 / ga, 2));
}

// Selects the factor that blends gamma with e2/R in CoreRepulsion. An N-H or O-H pair uses alpha
// times exp(-r); every other pair uses exp(-alpha r). Atomic numbers outside the table give 0,
// which leaves the repulsion as plain gamma.
double Mindo3Calculator::CoreScale(int za, int zb, double r) const {
    if (!Semiempirical::inElementTable(za) || !Semiempirical::inElementTable(zb))
        return 0.0;
    const double a = alpha[static_cast<std::size_t>(za)][static_cast<std::size_t>(zb)];
    const bool hydrogenNitrogenOrOxygen =
        (za == 1 && (zb == 7 || zb == 8)) || (zb == 1 && (za == 7 || za == 8));
    return hydrogenNitrogenOrOxygen ? a * std::exp(-r) : std::exp(-a * r);
}

// Sums Z_A Z_B [gamma + (e2/R - gamma) f] over each pair once, using valenceElectrons as core
// charges. With f = 1 this is pure Coulomb repulsion, and with f = 0 it is gamma alone. Dividing
// by r relies on the coincidence check in Mindo3Error having passed first.
double Mindo3Calculator::CoreRepulsion() const {
    double energy = 0.0;
    for (std::size_t a = 0; a < atoms.size(); ++a)
        for (std::size_t b = a + 1; b < atoms.size(); ++b) {
            const Atom& atomA = atoms[a];
            const Atom& atomB = atoms[b];
            const double r = std::sqrt(
                DistanceSquared(Position(static_cast<int>(a)), Position(static_cast<int>(b))));
            const double gamma = Gamma(atomA, atomB);
            const double charges = atomA.valenceElectrons * atomB.valenceElectrons;
            energy += charges * (gamma + (e2 / r - gamma) *
                                             CoreScale(atomA.atomicNumber, atomB.atomicNumber, r));
        }
    return energy;
}

// H_mu,mu = U_mu - sum over other atoms B of Z'_B gamma_AB; H_mu,nu = beta_AB (I_mu + I_nu)
// S_mu,nu.
bool Mindo3Calculator::CoreHamiltonianCurrent() const {
    // A size mismatch, as on the first call, means nothing has been cached. Coordinates are
    // compared exactly, so any change at all triggers a rebuild.
    if (coreHamiltonianPositions.size() != 3 * atoms.size())
        return false;
    for (std::size_t a = 0; a < atoms.size(); ++a)
        if (coreHamiltonianPositions[3 * a] != atoms[a].x ||
            coreHamiltonianPositions[3 * a + 1] != atoms[a].y ||
            coreHamiltonianPositions[3 * a + 2] != atoms[a].z)
            return false;
    return true;
}

// The result is cached by geometry. atomGamma is built here too, so BuildTwoCentreTerms reads a
// current gamma matrix only after this has run at the present positions.
void Mindo3Calculator::BuildCoreHamiltonian() {
    if (CoreHamiltonianCurrent())
        return;
    const Eigen::Index n = basisCount;
    coreHamiltonian = Eigen::MatrixXd::Zero(n, n);
    atomGamma = Eigen::MatrixXd::Zero(atomCount, atomCount);
    // The diagonal of atomGamma stays zero; the code reads only entries for two different atoms.
    for (int a = 0; a < atomCount; ++a)
        for (int b = 0; b < a; ++b) {
            atomGamma(a, b) =
                Gamma(atoms[static_cast<std::size_t>(a)], atoms[static_cast<std::size_t>(b)]);
            atomGamma(b, a) = atomGamma(a, b);
        }
    const Eigen::MatrixXd s = OverlapMatrix();
    for (Eigen::Index i = 0; i < n; ++i) {
        const BasisFunction& fi = basis[static_cast<std::size_t>(i)];
        const Atom& atomA = atoms[static_cast<std::size_t>(fi.atom)];
        const Semiempirical::ElementParameters& p = elementParameters(atomA.atomicNumber);
        coreHamiltonian(i, i) = fi.type == 0 ? p.uss : p.upp;
        // Atoms without orbitals are left out of the electron-core attraction on this function.
        for (int b = 0; b < atomCount; ++b)
            if (b != fi.atom && atoms[static_cast<std::size_t>(b)].orbitalCount > 0)
                coreHamiltonian(i, i) -=
                    atoms[static_cast<std::size_t>(b)].valenceElectrons * atomGamma(fi.atom, b);
        for (Eigen::Index j = 0; j < n; ++j) {
            const BasisFunction& fj = basis[static_cast<std::size_t>(j)];
            // Off-diagonal elements between functions on the same atom stay zero in the core
            // Hamiltonian.
            if (fj.atom == fi.atom)
                continue;
            const int zb = atoms[static_cast<std::size_t>(fj.atom)].atomicNumber;
            // A missing table entry gives beta 0, which switches resonance off for that pair of
            // atoms.
            const double b = Semiempirical::inElementTable(atomA.atomicNumber) &&
                                     Semiempirical::inElementTable(zb)
                                 ? beta[static_cast<std::size_t>(atomA.atomicNumber)]
                                       [static_cast<std::size_t>(zb)]
                                 : 0.0;
            // Both (i, j) and (j, i) are computed. They agree because beta is mirrored and S is
            // symmetric.
            coreHamiltonian(i, j) = b * (fi.orbitalEnergy + fj.orbitalEnergy) * s(i, j);
        }
    }
    // The positions are recorded only after the build has finished, so the next call can skip it
    // while the atoms have not moved.
    coreHamiltonianPositions.resize(3 * atoms.size());
    for (std::size_t a = 0; a < atoms.size(); ++a) {
        coreHamiltonianPositions[3 * a] = atoms[a].x;
        coreHamiltonianPositions[3 * a + 1] = atoms[a].y;
        coreHamiltonianPositions[3 * a + 2] = atoms[a].z;
    }
}

void Mindo3Calculator::BuildOneCentreTerms() {
    const Eigen::Index n = basisCount;
    oneCentreFock = Eigen::MatrixXd::Zero(n, n);
    for (int a = 0; a < atomCount; ++a) {
        const int first = firstFunction[static_cast<std::size_t>(a)];
        // Reads firstFunction[a + 1] as the end of atom a's functions, so firstFunction must hold
        // atomCount + 1 entries.
        const int last = firstFunction[static_cast<std::size_t>(a) + 1];
        for (int i = first; i < last; ++i) {
            const BasisFunction& fi = basis[static_cast<std::size_t>(i)];
            // The half factor reflects that the same orbital repels only the electron of opposite
            // spin.
            oneCentreFock(i, i) = 0.5 * OneCentreCoulomb(fi, fi) * density(i, i);
            for (int j = first; j < last; ++j) {
                if (j == i)
                    continue;
                const BasisFunction& fj = basis[static_cast<std::size_t>(j)];
                const double coulomb = OneCentreCoulomb(fi, fj);
                const double exchange = OneCentreExchange(fi, fj);
                oneCentreFock(i, i) += (coulomb - 0.5 * exchange) * density(j, j);
                // Each off-diagonal one-centre element is set once, for j < i, and then mirrored,
                // so the upper triangle never sees a second "+=".
                if (j < i) {
                    oneCentreFock(i, j) += 0.5 * (3.0 * exchange - coulomb) * density(i, j);
                    oneCentreFock(j, i) = oneCentreFock(i, j);
                }
            }
        }
    }
}

// Each pair of functions on different atoms is visited once. Both diagonals gain gamma times the
// other function's population, and the off-diagonal element loses half gamma times P. For H2 with
// all P = 1, the diagonal gets +g and the off-diagonal -0.5 g.
void Mindo3Calculator::BuildTwoCentreTerms() {
    const Eigen::Index n = basisCount;
    twoCentreFock = Eigen::MatrixXd::Zero(n, n);
    for (Eigen::Index j = 0; j < n; ++j) {
        const int aj = basis[static_cast<std::size_t>(j)].atom;
        for (Eigen::Index k = j + 1; k < n; ++k) {
            const int ak = basis[static_cast<std::size_t>(k)].atom;
            if (aj == ak)
                continue;
            const double g = atomGamma(aj, ak);
            twoCentreFock(j, j) += g * density(k, k);
            twoCentreFock(k, k) += g * density(j, j);
            twoCentreFock(j, k) -= 0.5 * g * density(j, k);
            twoCentreFock(k, j) = twoCentreFock(j, k);
        }
    }
}

double Mindo3Calculator::RunScf() {
    converged = false;
    iteration = 0;
    if (!Mindo3Error().empty())
        return notANumber;
    // occupiedCount must be set before FormDensity runs inside the loop.
    occupiedCount = ElectronCount(charge) / 2;
    BuildCoreHamiltonian();
    // The Hueckel solution runs only once per calculator. Later calls start from whatever density
    // the previous run left.
    if (!huckelDone)
        RunHuckel();
    // The first comparison counts as converged only if the first energy lies within the threshold
    // of -100 eV.
    double previous = -100.0;
    double energy = 0.0;
    // Truncates the debug file, so it holds only the latest SCF.
    WriteDebug("MINDO/3\n", true);
    std::vector<Eigen::MatrixXd> diisFocks, diisErrors;
    while (iteration < maxIterations) {
        // A keepGoing callback that returns false ends the loop with converged still false.
        if (keepGoing && !keepGoing())
            break;
        BuildOneCentreTerms();
        BuildTwoCentreTerms();
        fock = coreHamiltonian + oneCentreFock + twoCentreFock;
        if (writeDebugFile) {
            WriteDebug("F0:\n" + FormatMatrix(coreHamiltonian));
            WriteDebug("F0+F2:\n" + FormatMatrix(coreHamiltonian + twoCentreFock));
            WriteDebug("F=F0+F1+F2:\n" + FormatMatrix(fock));
        }
        // E = 1/2 sum P (H + F) is the energy of the current density. The test comes before
        // diagonalising, so on convergence fock and density still belong together.
        energy = 0.5 * density.cwiseProduct(coreHamiltonian + fock).sum();
        energyChange = std::fabs(energy - previous);
        if (energyChange < convergenceThreshold) {
            converged = true;
            break;
        }
        previous = energy;
        if (basisCount > 0) {
            // The eigenvalues come back in ascending order, which keeps orbitalEnergies sorted the
            // way the header states.
            Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(
                useDiis ? ExtrapolatedFock(diisFocks, diisErrors) : fock);
            orbitalEnergies = solver.eigenvalues();
            orbitals = solver.eigenvectors();
        }
        FormDensity();
        ++iteration;
    }
    if (writeDebugFile) {
        WriteDebug("F:\n" + FormatMatrix(fock));
        WriteDebug("D:\n" + FormatDensity());
    }
    // The last energy is returned even when maxIterations ran out or the callback stopped the
    // loop; callers tell these cases apart through converged.
    return energy;
}

// Pulay's DIIS (Chem. Phys. Lett. 73, 393 (1980)): the combination sum c_i F_i with
// sum c_i = 1 that minimises |sum c_i e_i|, with e = F P - P F (orthogonal basis), which
// vanishes at self-consistency.
Eigen::MatrixXd Mindo3Calculator::ExtrapolatedFock(std::vector<Eigen::MatrixXd>& focks,
                                                   std::vector<Eigen::MatrixXd>& errors) const {
    constexpr std::size_t kept = 8;
    // The commutator F P - P F is computed from the current fock and density, before this
    // iteration's diagonalisation.
    Eigen::MatrixXd error = fock * density - density * fock;
    // Far from self-consistency an extrapolation can settle on an excited solution (NF3
    // rearranged lands 108 kcal/mol too high): plain iterations until the error is small.
    if (error.cwiseAbs().maxCoeff() > diisStartError) {
        // Clearing the history means extrapolation later restarts only from Focks whose error is
        // already small.
        focks.clear();
        errors.clear();
        return fock;
    }
    // At most the eight latest pairs are kept; the oldest pair is dropped first.
    if (focks.size() == kept) {
        focks.erase(focks.begin());
        errors.erase(errors.begin());
    }
    focks.push_back(fock);
    errors.push_back(std::move(error));
    const auto m = static_cast<Eigen::Index>(focks.size());
    if (m < 2)
        return fock;
    // The bordered matrix B has entries e_i . e_j (Frobenius), -1 on the last row and column, and
    // 0 in the corner. Its last equation, -sum c = -1, enforces sum c = 1. With two stored Focks
    // this is a 3 x 3 system.
    Eigen::MatrixXd b = Eigen::MatrixXd::Constant(m + 1, m + 1, -1.0);
    b(m, m) = 0.0;
    for (Eigen::Index i = 0; i < m; ++i)
        for (Eigen::Index j = 0; j <= i; ++j) {
            b(i, j) = errors[static_cast<std::size_t>(i)]
                          .cwiseProduct(errors[static_cast<std::size_t>(j)])
                          .sum();
            b(j, i) = b(i, j);
        }
    Eigen::VectorXd rhs = Eigen::VectorXd::Zero(m + 1);
    rhs(m) = -1.0;
    // Column-pivoting QR also gives an answer when the error matrices are nearly parallel. A
    // non-finite solution falls back to the plain Fock.
    const Eigen::VectorXd c = b.colPivHouseholderQr().solve(rhs);
    if (!c.allFinite())
        return fock;
    // Only c(0) to c(m-1) are used; c(m) is the Lagrange multiplier.
    Eigen::MatrixXd combined = Eigen::MatrixXd::Zero(basisCount, basisCount);
    for (Eigen::Index i = 0; i < m; ++i)
        combined += c(i) * focks[static_cast<std::size_t>(i)];
    return combined;
}

// Atomic heats are in kcal/mol and atomic energies are in eV, so only the energies are converted
// before subtracting.
double Mindo3Calculator::AtomicHeatCorrection() const {
    double heats = 0.0, energies = 0.0;
    for (const Atom& a : atoms) {
        heats += elementParameters(a.atomicNumber).heatOfAtom;
        energies += elementParameters(a.atomicNumber).energyOfAtom;
    }
    return heats - evToKcalPerMol * energies;
}

double Mindo3Calculator::HeatOfFormation() {
    if (!Mindo3Error().empty()) {
        converged = false;
        iteration = 0;
        return notANumber;
    }
    // The core repulsion and atomic correction depend only on the geometry. They are evaluated
    // before RunScf, which changes the density and orbitals.
    const double core = CoreRepulsion();
    const double correction = AtomicHeatCorrection();
    const double electronic = RunScf();
    return (electronic + core) * evToKcalPerMol + correction;
}

// Hydrogen puts all its valence electrons on its single function; other atoms spread theirs evenly
// over four. For example, oxygen with 6 valence electrons gets 1.5 on each function, and the
// division by 4.0 keeps the result fractional.
void Mindo3Calculator::DiagonalStartDensity() {
    density = Eigen::MatrixXd::Zero(basisCount, basisCount);
    for (Eigen::Index i = 0; i < basisCount; ++i) {
        const Atom& a = atoms[static_cast<std::size_t>(basis[static_cast<std::size_t>(i)].atom)];
        density(i, i) = a.atomicNumber == 1 ? a.valenceElectrons : a.valenceElectrons / 4.0;
    }
}

// Derivative of the MINDO/3 energy at fixed density (Dewar and Yamaguchi, Comput. Chem. 2, 25
// (1978)): core-core, resonance (through dS/dA), electron-core and electron-electron terms.
void Mindo3Calculator::Gradient(Eigen::MatrixXd& gradient) {
    gradient = Eigen::MatrixXd::Zero(atomCount, 3);
    // Uses the density as it stands, so an SCF at the same positions, such as a call to
    // HeatOfFormation, must come first. A density of the wrong size gives NaN.
    if (!Mindo3Error().empty() || density.rows() != basisCount) {
        gradient.setConstant(notANumber);
        return;
    }
    for (int a = 0; a < atomCount; ++a) {
        const Atom& atomA = atoms[static_cast<std::size_t>(a)];
        const int za = atomA.atomicNumber;
        const int firstA = firstFunction[static_cast<std::size_t>(a)];
        const int lastA = firstFunction[static_cast<std::size_t>(a) + 1];
        const double gA = elementParameters(za).g;
        // Each pair is handled once. Its term is added to atom a and subtracted from atom b, so
        // the rows of the gradient sum to zero.
        for (int b = 0; b < a; ++b) {
            const Atom& atomB = atoms[static_cast<std::size_t>(b)];
            const int zb = atomB.atomicNumber;
            const int firstB = firstFunction[static_cast<std::size_t>(b)];
            const int lastB = firstFunction[static_cast<std::size_t>(b) + 1];
            const double gB = elementParameters(zb).g;
            const double d[3] = {atomA.x - atomB.x, atomA.y - atomB.y, atomA.z - atomB.z};
            const double r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
            const double r = std::sqrt(r2);
            // c is the same constant as in Gamma, and w = (R^2 + c)^-1.5, so d gamma/dA_k = -e2
            // d_k w.
            const double c = 0.25 * Power(e2 / gB + e2 / gA, 2);
            const double w = Power(r2 + c, -1.5);
            const double rootC = std::sqrt(r2 + c);
            const double al = alpha[static_cast<std::size_t>(za)][static_cast<std::size_t>(zb)];
            const double be = beta[static_cast<std::size_t>(za)][static_cast<std::size_t>(zb)];
            const double charges = atomA.valenceElectrons * atomB.valenceElectrons;
            const bool hydrogenNitrogenOrOxygen =
                (za == 1 && (zb == 7 || zb == 8)) || (zb == 1 && (za == 7 || za == 8));
            // Resonance: sum over mu on A, nu on B of 2 beta (E_mu + E_nu) P dS/dA_k, one
            // block of overlap derivatives per pair of shells.
            double resonance[3] = {0.0, 0.0, 0.0};
            // Steps first over the s function, then jumps over the three p functions as one shell.
            // For an atom with functions f to f+3, sa takes the values f and f+1. For hydrogen
            // only the s shell is visited.
            for (int sa = firstA; sa < lastA; sa += sa == firstA ? 1 : 3) {
                const int na = sa == firstA ? 1 : 3;
                for (int sb = firstB; sb < lastB; sb += sb == firstB ? 1 : 3) {
                    const int nb = sb == firstB ? 1 : 3;
                    double derivatives[3][3][3];
                    ShellOverlapDerivatives(basis[static_cast<std::size_t>(sa)],
                                            basis[static_cast<std::size_t>(sb)], derivatives);
                    for (int i = 0; i < na; ++i)
                        for (int j = 0; j < nb; ++j) {
                            const int mu = sa + i, nu = sb + j;
                            // The factor 2 counts both the (mu, nu) and the (nu, mu) elements.
                            const double weight =
                                2.0 * be *
                                (basis[static_cast<std::size_t>(mu)].orbitalEnergy +
                                 basis[static_cast<std::size_t>(nu)].orbitalEnergy) *
                                density(mu, nu);
                            for (int k = 0; k < 3; ++k)
                                resonance[k] += weight * derivatives[k][i][j];
                        }
                }
            }
            // Electron-core and electron-electron terms share the factor q_k.
            double electronic = 0.0;
            // Collects Z_B sum P_mumu + Z_A sum P_nunu + sum (P_munu^2/2 - P_mumu P_nunu). These
            // are all the terms that carry gamma_AB, so multiplying by e2 d_k w differentiates
            // them together.
            for (int mu = firstA; mu < lastA; ++mu) {
                electronic += atomB.valenceElectrons * density(mu, mu);
                for (int nu = firstB; nu < lastB; ++nu)
                    electronic +=
                        0.5 * Power(density(mu, nu), 2) - density(mu, mu) * density(nu, nu);
            }
            for (int nu = firstB; nu < lastB; ++nu)
                electronic += atomA.valenceElectrons * density(nu, nu);
            for (int k = 0; k < 3; ++k) {
                double term;
                // Each branch is the derivative of the matching CoreScale form in CoreRepulsion.
                if (hydrogenNitrogenOrOxygen)
                    term = -(charges * e2 * d[k] / r) *
                           (w * r + al * std::exp(-r) * (1.0 / r + 1.0 / r2 - w * r - 1.0 / rootC));
                else
                    term = -(charges * e2 * d[k] / r) *
                           (w * r + std::exp(-al * r) * (al / r + 1.0 / r2 - w * r - al / rootC));
                term += resonance[k] + electronic * e2 * d[k] * w;
                gradient(a, k) += term;
                gradient(b, k) -= term;
            }
        }
    }
    // Converts from eV to kcal/mol per unit of coordinate.
    gradient *= evToKcalPerMol;
}

void Mindo3Calculator::Displace(int coordinate, double value) {
    Coordinate(atoms[static_cast<std::size_t>(coordinate / 3)], coordinate % 3) = value;
}

// Only the coordinate is restored. Density, orbitals and the core-Hamiltonian cache stay as they
// were at the displaced geometry.
double Mindo3Calculator::HeatAtDisplacement(int coordinate, double offset) {
    double& c = Coordinate(atoms[static_cast<std::size_t>(coordinate / 3)], coordinate % 3);
    const double start = c;
    Displace(coordinate, start + offset);
    const double heat = HeatOfFormation();
    Displace(coordinate, start);
    return heat;
}

// Uses 3N + 1 SCF runs for N atoms. BackwardDifferenceGradient uses the same number.
void Mindo3Calculator::ForwardDifferenceGradient(Eigen::MatrixXd& gradient, double h) {
    gradient = Eigen::MatrixXd::Zero(atomCount, 3);
    const double start = HeatOfFormation();
    for (int c = 0; c < 3 * atomCount; ++c)
        gradient(c / 3, c % 3) = (HeatAtDisplacement(c, h) - start) / h;
}

void Mindo3Calculator::BackwardDifferenceGradient(Eigen::MatrixXd& gradient, double h) {
    gradient = Eigen::MatrixXd::Zero(atomCount, 3);
    const double start = HeatOfFormation();
    for (int c = 0; c < 3 * atomCount; ++c)
        gradient(c / 3, c % 3) = (start - HeatAtDisplacement(c, -h)) / h;
}

// Uses 6N SCF runs.
void Mindo3Calculator::CentralDifferenceGradient(Eigen::MatrixXd& gradient, double h) {
    gradient = Eigen::MatrixXd::Zero(atomCount, 3);
    for (int c = 0; c < 3 * atomCount; ++c) {
        const double plus = HeatAtDisplacement(c, h);
        const double minus = HeatAtDisplacement(c, -h);
        gradient(c / 3, c % 3) = (plus - minus) / (2.0 * h);
    }
}

// Uses 12N SCF runs. The weights (1, -8, 8, -1)/12h cancel error terms through h^3.
void Mindo3Calculator::FourPointGradient(Eigen::MatrixXd& gradient, double h) {
    gradient = Eigen::MatrixXd::Zero(atomCount, 3);
    for (int c = 0; c < 3 * atomCount; ++c) {
        const double minus2 = HeatAtDisplacement(c, -2.0 * h);
        const double minus1 = HeatAtDisplacement(c, -h);
        const double plus1 = HeatAtDisplacement(c, h);
        const double plus2 = HeatAtDisplacement(c, 2.0 * h);
        gradient(c / 3, c % 3) = (minus2 - 8.0 * minus1 + 8.0 * plus1 - plus2) / (12.0 * h);
    }
}

// Each coordinate costs two SCF runs, each followed by an analytic gradient. Only entries with
// other <= c come from column c, and they are mirrored, so each pair's value comes from displacing
// its larger index.
void Mindo3Calculator::HessianFromGradients(Eigen::MatrixXd& hessian, double h) {
    const int size = 3 * atomCount;
    hessian = Eigen::MatrixXd::Zero(size, size);
    Eigen::MatrixXd plus, minus;
    for (int c = 0; c < size; ++c) {
        double& coordinate = Coordinate(atoms[static_cast<std::size_t>(c / 3)], c % 3);
        const double start = coordinate;
        Displace(c, start + h);
        HeatOfFormation();
        Gradient(plus);
        Displace(c, start - h);
        HeatOfFormation();
        Gradient(minus);
        Displace(c, start);
        for (int other = 0; other <= c; ++other) {
            hessian(c, other) =
                (plus(other / 3, other % 3) - minus(other / 3, other % 3)) / (2.0 * h);
            hessian(other, c) = hessian(c, other);
        }
    }
}

// BFGS update of the inverse Hessian (Fletcher's form):
// H += s s^T/(y.s) - (H y)(H y)^T/(y.H y) + (y.H y) u u^T, u = s/(y.s) - H y/(y.H y),
// with s the step actually taken and y the change of the gradient over it.
bool Mindo3Calculator::QuasiNewtonUpdate(Eigen::MatrixXd& inverseHessian, double h) {
    // Starts from the identity on every call, so the result is one update of the identity. The
    // function returns false with the identity left in place on an error, a zero or non-finite
    // gradient, or a step with ys <= 0.
    const int size = 3 * atomCount;
    inverseHessian = Eigen::MatrixXd::Identity(size, size);
    if (!Mindo3Error().empty() || size == 0)
        return false;
    Eigen::MatrixXd g0, g1;
    HeatOfFormation();
    Gradient(g0);
    const Eigen::VectorXd gradient0 = flatten(g0);
    const double norm = gradient0.norm();
    if (!(norm > 0.0) || !std::isfinite(norm))
        return false;
    // A step of length h along the negative gradient.
    const Eigen::VectorXd step = -h * gradient0 / norm;
    std::vector<Atom> start = atoms;
    for (int c = 0; c < size; ++c)
        Displace(c, Coordinate(atoms[static_cast<std::size_t>(c / 3)], c % 3) + step(c));
    HeatOfFormation();
    Gradient(g1);
    // Only the coordinates are restored; the density is left from the displaced geometry.
    for (std::size_t a = 0; a < atoms.size(); ++a) {
        atoms[a].x = start[a].x;
        atoms[a].y = start[a].y;
        atoms[a].z = start[a].z;
    }
    const Eigen::VectorXd y = flatten(g1) - gradient0;
    const double ys = y.dot(step);
    // Positive curvature ys is required to keep the update positive definite; the negation also
    // rejects NaN.
    if (!(ys > 0.0))
        return false;
    const Eigen::VectorXd hy = inverseHessian * y;
    // With the identity as the starting matrix, yhy = |y|^2, which is positive once ys > 0 has
    // ruled out y = 0.
    const double yhy = y.dot(hy);
    const Eigen::VectorXd u = step / ys - hy / yhy;
    inverseHessian +=
        step * step.transpose() / ys - hy * hy.transpose() / yhy + yhy * u * u.transpose();
    return true;
}
