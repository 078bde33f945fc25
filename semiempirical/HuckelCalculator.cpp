// STO-6G basis, overlap integrals over Gaussian primitives, extended Hueckel solution in the
// Loewdin-orthogonalised basis and Wiberg-type bond indices.
#include "semiempirical/HuckelCalculator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "model/ElementTable.h"
#include "semiempirical/Parameters.h"

using Semiempirical::elementParameters;

namespace {

// Eigenvalues of the overlap matrix at or below this mean linearly dependent orbitals
// (coincident atoms); their inverse square root is not taken.
constexpr double singularOverlap = 1e-8;
// Wolfsberg-Helmholz constant 1.75, halved.
constexpr double halfWolfsbergHelmholz = 0.875;
// Primitive pairs with t R^2 at or beyond this contribute nothing measurable to S.
constexpr double overlapCutoff = 90.0;
// The derivative caps the exponent instead of skipping the pair.
constexpr double derivativeExponentCap = 35.0;

} // namespace

double Power(double x, double p) {
    if (x == 0.0)
        return p == 0.0 ? 1.0 : 0.0;
    if (x == 1.0)
        return 1.0;
    if (p == 2.0)
        return x * x;
    if (p == 3.0)
        return x * x * x;
    if (p == 0.5)
        return std::sqrt(x);
    if (p == -0.5)
        return 1.0 / std::sqrt(x);
    return std::pow(std::fabs(x), p);
}

double DistanceSquared(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return Power(a[0] - b[0], 2) + Power(a[1] - b[1], 2) + Power(a[2] - b[2], 2);
}

const char* atomSymbol(int atomicNumber) {
    if (atomicNumber < 1 || atomicNumber > elementSymbolCount)
        return "X ";
    return elementSymbols[atomicNumber - 1];
}

HuckelCalculator::HuckelCalculator(const std::vector<Atom>& atomVector) : atoms(atomVector) {
    BuildBasis();
}

void HuckelCalculator::BuildBasis() {
    basis.clear();
    firstFunction.assign(atoms.size() + 1, 0);
    atomCount = static_cast<int>(atoms.size());
    int electrons = 0;
    for (std::size_t a = 0; a < atoms.size(); ++a) {
        Atom& atom = atoms[a];
        const Semiempirical::ElementParameters& p = elementParameters(atom.atomicNumber);
        atom.valenceElectrons = p.electrons;
        atom.orbitalCount = p.orbitals;
        electrons += p.electrons;
        firstFunction[a] = static_cast<int>(basis.size());
        for (int k = 0; k < p.orbitals; ++k) {
            const int l = k == 0 ? 0 : 1;
            const double zeta = k == 0 ? p.zetaS : p.zetaP;
            const Semiempirical::Sto6gShell& shell = Semiempirical::sto6gShell(l + 2 * p.n - 2);
            BasisFunction f;
            f.atom = static_cast<int>(a);
            f.type = k;
            f.orbitalEnergy = k == 0 ? p.ionisationS : p.ionisationP;
            for (int m = 0; m < 6; ++m) {
                f.exponents[static_cast<std::size_t>(m)] =
                    zeta * shell.exponents[static_cast<std::size_t>(m)] * zeta;
                f.coefficients[static_cast<std::size_t>(m)] =
                    shell.coefficients[static_cast<std::size_t>(m)];
            }
            basis.push_back(f);
        }
    }
    firstFunction[atoms.size()] = static_cast<int>(basis.size());
    basisCount = static_cast<int>(basis.size());
    occupiedCount = electrons / 2;
}

std::array<double, 3> HuckelCalculator::Position(int atom) const {
    const Atom& a = atoms[static_cast<std::size_t>(atom)];
    return {a.x, a.y, a.z};
}

double& HuckelCalculator::Coordinate(Atom& atom, int k) {
    return k == 0 ? atom.x : (k == 1 ? atom.y : atom.z);
}

// Overlap of normalised Cartesian Gaussians: for exponents a, b and d = A - B,
// S_ss = N exp(-t R^2) with t = ab/(a+b), N = (2 sqrt(ab)/(a+b))^1.5, and the p factors
// follow from differentiating with respect to the centres.
void HuckelCalculator::ShellOverlaps(const BasisFunction& f, const BasisFunction& g,
                                     double result[3][3]) const {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            result[i][j] = 0.0;
    const Atom& atomA = atoms[static_cast<std::size_t>(f.atom)];
    const Atom& atomB = atoms[static_cast<std::size_t>(g.atom)];
    const double bohr = UnitConstants::bohrRadius;
    const double d[3] = {atomA.x / bohr - atomB.x / bohr, atomA.y / bohr - atomB.y / bohr,
                         atomA.z / bohr - atomB.z / bohr};
    const double r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    const bool pf = f.type > 0, pg = g.type > 0;
    for (std::size_t m = 0; m < 6; ++m) {
        const double a = f.exponents[m];
        for (std::size_t n = 0; n < 6; ++n) {
            const double b = g.exponents[n];
            const double sum = a + b;
            const double t = a * b / sum;
            if (!(t * r2 < overlapCutoff))
                continue;
            const double rootAb = std::sqrt(a * b);
            const double ratio = 2.0 * rootAb / sum;
            const double e = f.coefficients[m] * g.coefficients[n] * ratio * std::sqrt(ratio) *
                             std::exp(-t * r2);
            if (!pf && !pg) {
                result[0][0] += e;
            } else if (!pf) {
                const double k = 2.0 * std::sqrt(b) * a / sum;
                for (int j = 0; j < 3; ++j)
                    result[0][j] += e * k * d[j];
            } else if (!pg) {
                const double k = -2.0 * std::sqrt(a) * b / sum;
                for (int i = 0; i < 3; ++i)
                    result[i][0] += e * k * d[i];
            } else {
                const double k = 4.0 * rootAb / sum;
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j)
                        result[i][j] += e * k * (-t * d[i] * d[j] + (i == j ? 0.5 : 0.0));
            }
        }
    }
}

double HuckelCalculator::Overlap(const BasisFunction& f, const BasisFunction& g) const {
    double block[3][3];
    ShellOverlaps(f, g, block);
    const int i = f.type > 0 ? f.type - 1 : 0;
    const int j = g.type > 0 ? g.type - 1 : 0;
    return block[i][j];
}

Eigen::MatrixXd HuckelCalculator::OverlapMatrix() const {
    const Eigen::Index n = basisCount;
    Eigen::MatrixXd s = Eigen::MatrixXd::Zero(n, n);
    // Functions of one atom share their shells: one s block and one p block per atom pair.
    for (int a = 0; a < atomCount; ++a) {
        const int fa = firstFunction[static_cast<std::size_t>(a)];
        const int na = firstFunction[static_cast<std::size_t>(a) + 1] - fa;
        for (int b = 0; b <= a; ++b) {
            const int fb = firstFunction[static_cast<std::size_t>(b)];
            const int nb = firstFunction[static_cast<std::size_t>(b) + 1] - fb;
            for (int sa = 0; sa < std::min(na, 2); ++sa) {
                for (int sb = 0; sb < std::min(nb, 2); ++sb) {
                    double block[3][3];
                    ShellOverlaps(basis[static_cast<std::size_t>(fa + sa)],
                                  basis[static_cast<std::size_t>(fb + sb)], block);
                    const int ni = sa == 0 ? 1 : 3, nj = sb == 0 ? 1 : 3;
                    for (int i = 0; i < ni; ++i)
                        for (int j = 0; j < nj; ++j) {
                            const Eigen::Index row = fa + sa + i, col = fb + sb + j;
                            s(row, col) = block[i][j];
                            s(col, row) = block[i][j];
                        }
                }
            }
        }
    }
    return s;
}

// Derivative of the primitive overlaps above with respect to the centre A of f.
double HuckelCalculator::OverlapDerivative(const BasisFunction& f, const BasisFunction& g,
                                           int k) const {
    const std::array<double, 3> pa = Position(f.atom), pb = Position(g.atom);
    const double toBohr = UnitConstants::angstromToBohr;
    const double d[3] = {pa[0] * toBohr - pb[0] * toBohr, pa[1] * toBohr - pb[1] * toBohr,
                         pa[2] * toBohr - pb[2] * toBohr};
    const double r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    const int i = f.type - 1, j = g.type - 1; // p directions, -1 for s
    double sum = 0.0;
    for (std::size_t m = 0; m < 6; ++m) {
        const double a = f.exponents[m];
        for (std::size_t n = 0; n < 6; ++n) {
            const double b = g.exponents[n];
            const double t = a * b / (a + b);
            const double x = std::min(t * r2, derivativeExponentCap);
            const double ratio = 2.0 * std::sqrt(a * b) / (a + b);
            const double e =
                f.coefficients[m] * g.coefficients[n] * ratio * std::sqrt(ratio) * std::exp(-x);
            const double dk = d[k];
            double factor;
            if (i < 0 && j < 0) {
                factor = -2.0 * t * dk;
            } else if (i < 0) {
                factor = j == k ? (2.0 * t / std::sqrt(b)) * (1.0 - 2.0 * t * dk * dk)
                                : -4.0 * t * t * dk * d[j] / std::sqrt(b);
            } else if (j < 0) {
                factor = i == k ? (-2.0 * t / std::sqrt(a)) * (1.0 - 2.0 * t * dk * dk)
                                : 4.0 * t * t * dk * d[i] / std::sqrt(a);
            } else if (i != j) {
                if (k == i || k == j) {
                    const int other = k == i ? j : i;
                    factor =
                        (-4.0 * t * t * d[other] / std::sqrt(a * b)) * (1.0 - 2.0 * t * dk * dk);
                } else {
                    factor = 8.0 * t * t * t * d[i] * d[j] * dk / std::sqrt(a * b);
                }
            } else if (i == k) {
                factor = (-8.0 * t * t * dk / std::sqrt(a * b)) * (1.5 - t * dk * dk);
            } else {
                factor = (-8.0 * t * t * dk / std::sqrt(a * b)) * (0.5 - t * d[i] * d[i]);
            }
            sum += e * factor;
        }
    }
    return sum * toBohr;
}

// With S_ij = K e (-t d_i d_j + delta_ij / 2) for two p shells (and the s forms above),
// dS/dd_k follows by the product rule; e carries the factor -2 t d_k.
void HuckelCalculator::ShellOverlapDerivatives(const BasisFunction& f, const BasisFunction& g,
                                               double result[3][3][3]) const {
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                result[k][i][j] = 0.0;
    const std::array<double, 3> pa = Position(f.atom), pb = Position(g.atom);
    const double toBohr = UnitConstants::angstromToBohr;
    const double d[3] = {pa[0] * toBohr - pb[0] * toBohr, pa[1] * toBohr - pb[1] * toBohr,
                         pa[2] * toBohr - pb[2] * toBohr};
    const double r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    const bool pf = f.type > 0, pg = g.type > 0;
    auto delta = [](int a, int b) { return a == b ? 1.0 : 0.0; };
    for (std::size_t m = 0; m < 6; ++m) {
        const double a = f.exponents[m];
        for (std::size_t n = 0; n < 6; ++n) {
            const double b = g.exponents[n];
            const double sum = a + b;
            const double t = a * b / sum;
            const double x = std::min(t * r2, derivativeExponentCap);
            const double ratio = 2.0 * std::sqrt(a * b) / sum;
            const double e =
                f.coefficients[m] * g.coefficients[n] * ratio * std::sqrt(ratio) * std::exp(-x);
            if (!pf && !pg) {
                for (int k = 0; k < 3; ++k)
                    result[k][0][0] += e * (-2.0 * t * d[k]);
            } else if (!pf || !pg) {
                // s on f: K = 2 sqrt(b) a / (a + b); p on f: K = -2 sqrt(a) b / (a + b).
                const double kFactor =
                    pf ? -2.0 * std::sqrt(a) * b / sum : 2.0 * std::sqrt(b) * a / sum;
                for (int k = 0; k < 3; ++k)
                    for (int p = 0; p < 3; ++p) {
                        const double v = e * kFactor * (delta(p, k) - 2.0 * t * d[p] * d[k]);
                        if (pf)
                            result[k][p][0] += v;
                        else
                            result[k][0][p] += v;
                    }
            } else {
                const double kFactor = 4.0 * std::sqrt(a * b) / sum;
                for (int k = 0; k < 3; ++k)
                    for (int i = 0; i < 3; ++i)
                        for (int j = 0; j < 3; ++j)
                            result[k][i][j] +=
                                e * kFactor *
                                (-t * (delta(i, k) * d[j] + delta(j, k) * d[i]) -
                                 2.0 * t * d[k] * (-t * d[i] * d[j] + 0.5 * delta(i, j)));
            }
        }
    }
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                result[k][i][j] *= toBohr;
}

double HuckelCalculator::OverlapDerivativeCentral(const BasisFunction& f, const BasisFunction& g,
                                                  int k) {
    constexpr double h = 1e-6;
    double& c = Coordinate(atoms[static_cast<std::size_t>(f.atom)], k);
    const double start = c;
    c = start + h;
    const double plus = Overlap(f, g);
    c = start - h;
    const double minus = Overlap(f, g);
    c = start;
    return (plus - minus) / (2.0 * h);
}

// Moves the atom of g, whose derivative is minus that with respect to the atom of f.
double HuckelCalculator::OverlapDerivativeFourPoint(const BasisFunction& f, const BasisFunction& g,
                                                    int k) {
    constexpr double h = 1e-6;
    double& c = Coordinate(atoms[static_cast<std::size_t>(g.atom)], k);
    const double start = c;
    c = start + 2.0 * h;
    const double plus2 = Overlap(f, g);
    c = start + h;
    const double plus1 = Overlap(f, g);
    c = start - h;
    const double minus1 = Overlap(f, g);
    c = start - 2.0 * h;
    const double minus2 = Overlap(f, g);
    c = start;
    return (plus2 - 8.0 * plus1 + 8.0 * minus1 - minus2) / (12.0 * h);
}

// Extended Hueckel (Hoffmann, J. Chem. Phys. 39, 1397 (1963)) with H_ij = 0.875 (E_i + E_j)
// S_ij, solved in the Loewdin basis: H' = S^-1/2 H S^-1/2, H' C = C E.
double HuckelCalculator::RunHuckel() {
    const Eigen::Index n = basisCount;
    overlapSingular = false;
    Eigen::MatrixXd s = OverlapMatrix();
    Eigen::MatrixXd h(n, n);
    for (Eigen::Index i = 0; i < n; ++i) {
        const double ei = basis[static_cast<std::size_t>(i)].orbitalEnergy;
        h(i, i) = ei;
        for (Eigen::Index j = 0; j < i; ++j) {
            const double ej = basis[static_cast<std::size_t>(j)].orbitalEnergy;
            h(i, j) = halfWolfsbergHelmholz * (ei + ej) * s(i, j);
            h(j, i) = h(i, j);
        }
    }
    huckelDone = true;
    if (n == 0) {
        orbitalEnergies.resize(0);
        orbitals.resize(0, 0);
        density.resize(0, 0);
        return 0.0;
    }
    if (!s.allFinite()) {
        // Primitive pairs at a distance that is not a number are skipped, so an atom with a
        // non-finite coordinate overlaps nothing; this guards what is left.
        overlapSingular = true;
        orbitalEnergies = Eigen::VectorXd::Zero(n);
        orbitals = Eigen::MatrixXd::Zero(n, n);
        density = Eigen::MatrixXd::Zero(n, n);
        return std::numeric_limits<double>::quiet_NaN();
    }
    Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> overlapSolver(s);
    // X = V diag(lambda^-1/2) V^T = B B^T with B = V diag(lambda^-1/4): a symmetric rank
    // update costs half a general product.
    Eigen::VectorXd quarterRootInverse = overlapSolver.eigenvalues();
    for (Eigen::Index k = 0; k < n; ++k) {
        if (quarterRootInverse(k) > singularOverlap) {
            quarterRootInverse(k) = std::sqrt(Power(quarterRootInverse(k), -0.5));
        } else {
            // Coincident atoms: drop the dependent combination instead of dividing by ~0.
            overlapSingular = true;
            quarterRootInverse(k) = 0.0;
        }
    }
    const Eigen::MatrixXd b = overlapSolver.eigenvectors() * quarterRootInverse.asDiagonal();
    // X is stored over S and H' over H: fewer fresh pages for a few hundred rows.
    Eigen::MatrixXd& x = s;
    x.setZero();
    x.selfadjointView<Eigen::Lower>().rankUpdate(b);
    x.triangularView<Eigen::StrictlyUpper>() = x.transpose();
    // H' = X H X is symmetric and the solver reads only its lower triangle.
    const Eigen::MatrixXd hx = h * x;
    h.triangularView<Eigen::Lower>() = x * hx;
    Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(h);
    orbitalEnergies = solver.eigenvalues();
    orbitals = solver.eigenvectors();
    FormDensity();
    double energy = 0.0;
    for (Eigen::Index k = 0; k < std::min<Eigen::Index>(occupiedCount, n); ++k)
        energy += orbitalEnergies(k);
    return 2.0 * energy;
}

void HuckelCalculator::FormDensity() {
    const Eigen::Index occupied =
        std::min<Eigen::Index>(std::min<Eigen::Index>(occupiedCount, orbitals.cols()), basisCount);
    // 2 C_occ C_occ^T as a symmetric rank update, then mirrored.
    density = Eigen::MatrixXd::Zero(basisCount, basisCount);
    density.selfadjointView<Eigen::Lower>().rankUpdate(orbitals.leftCols(occupied), 2.0);
    density.triangularView<Eigen::StrictlyUpper>() = density.transpose();
}

// Wiberg bond index (Wiberg, Tetrahedron 24, 1083 (1968)) in the orthogonalised basis:
// B_AB = sum over mu on A, nu on B of P_mu,nu^2.
void HuckelCalculator::ComputeBondOrders() {
    bondOrders = Eigen::MatrixXd::Zero(atomCount, atomCount);
    if (density.rows() != basisCount || density.cols() != basisCount)
        return;
    for (Eigen::Index i = 0; i < basisCount; ++i) {
        const int ai = basis[static_cast<std::size_t>(i)].atom;
        for (Eigen::Index j = i; j < basisCount; ++j) {
            const int aj = basis[static_cast<std::size_t>(j)].atom;
            bondOrders(ai, aj) += Power(density(i, j), 2);
        }
    }
    for (Eigen::Index a = 0; a < atomCount; ++a)
        for (Eigen::Index b = a + 1; b < atomCount; ++b)
            bondOrders(b, a) = bondOrders(a, b);
}

double HuckelCalculator::BondOrder(int i, int j) const {
    if (i < 0 || j < 0 || i >= bondOrders.rows() || j >= bondOrders.cols())
        return 0.0;
    return bondOrders(i, j);
}

double HuckelCalculator::OrbitalEnergy(int k) const {
    if (k < 0 || k >= orbitalEnergies.size())
        return 0.0;
    return orbitalEnergies(k);
}

int HuckelCalculator::ElectronCount(int charge) const {
    int electrons = 0;
    for (const Atom& a : atoms)
        electrons += a.valenceElectrons;
    return electrons - charge;
}
