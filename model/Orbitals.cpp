// The canonical Gaussian basis: component tables, normalisation, exact point values of basis
// functions and orbitals, and the overlap matrix by the Obara-Saika recurrence.
#include "model/Orbitals.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr int maxL = Basis::maxAngularMomentum;

// (2n-1)!! for n >= 0, with (-1)!! = 1.
double doubleFactorialOdd(int n) {
    double result = 1.0;
    for (int k = 2 * n - 1; k > 1; k -= 2)
        result *= k;
    return result;
}

// Multiplicative form: after step i the result equals C(n-k+i, i), a whole number, so C(5, 2) goes
// 1 * 4 / 1 = 4, then 4 * 5 / 2 = 10. Out-of-range k gives 0, which lets the solid-harmonic sums
// call it freely.
double binomial(int n, int k) {
    if (k < 0 || k > n)
        return 0.0;
    double result = 1.0;
    for (int i = 1; i <= k; ++i)
        result = result * (n - k + i) / i;
    return result;
}

// Components run with the x power descending, then the y power descending. For l = 2 the order is
// xx, xy, xz, yy, yz, zz, and there are (l+1)(l+2)/2 entries. Every table column and monomial
// index below depends on this order.
std::vector<std::array<int, 3>> makePowers(int l) {
    std::vector<std::array<int, 3>> powers;
    for (int a = l; a >= 0; --a)
        for (int b = l - a; b >= 0; --b)
            powers.push_back({a, b, l - a - b});
    return powers;
}

int monomialIndex(int l, int a, int b) {
    // Position of (a, b, l-a-b) in makePowers(l).
    const int before = (l - a) * (l - a + 1) / 2; // all entries with a larger x power
    return before + (l - a - b);
}

// <m_i | m_j> of two monomials of degree l under a common radial part, relative to <x^l|x^l>.
double monomialOverlap(const std::array<int, 3>& p, const std::array<int, 3>& q, int l) {
    // Each axis integral of an even power 2n against a Gaussian is proportional to (2n-1)!!, and
    // an odd total vanishes by symmetry. Dividing by (2l-1)!!, the x^l x^l value, makes the scale
    // relative: xy with itself gives 1 * 1 * 1 / 3 = 1/3.
    double value = 1.0;
    for (int k = 0; k < 3; ++k) {
        const int sum = p[static_cast<std::size_t>(k)] + q[static_cast<std::size_t>(k)];
        if (sum % 2 != 0)
            return 0.0;
        value *= doubleFactorialOdd(sum / 2);
    }
    return value / doubleFactorialOdd(l);
}

// Real solid harmonic S_lm as monomial coefficients (Helgaker, Jorgensen, Olsen, Molecular
// Electronic-Structure Theory, eq. 6.4.48), normalised to 1 under the x^l-normalised radial
// part.
Eigen::RowVectorXd solidHarmonic(int l, int m) {
    const auto powers = makePowers(l);
    Eigen::RowVectorXd row = Eigen::RowVectorXd::Zero(static_cast<Eigen::Index>(powers.size()));
    const int am = std::abs(m);
    // v runs over vm, vm + 1, ... with vm = 0 (m >= 0) or 1/2 (m < 0): work with 2v.
    const int twoVm = m < 0 ? 1 : 0;
    // The index v is stored as twoV = 2v, so half-integer v for m < 0 stays an integer. Terms
    // whose x power a would be negative are dropped, and the z power is what remains of l.
    for (int t = 0; t <= (l - am) / 2; ++t)
        for (int u = 0; u <= t; ++u)
            for (int twoV = twoVm; twoV <= am; twoV += 2) {
                const int sign = ((t + (twoV - twoVm) / 2) % 2 == 0) ? 1 : -1;
                const double c = sign * std::pow(0.25, t) * binomial(l, t) *
                                 binomial(l - t, am + t) * binomial(t, u) * binomial(am, twoV);
                const int a = 2 * t + am - 2 * u - twoV;
                const int b = 2 * u + twoV;
                if (a < 0)
                    continue;
                row(monomialIndex(l, a, b)) += c;
            }
    // norm2 is row * G * row^T with G the monomial overlaps, so the returned row has unit norm
    // under the x^l-normalised radial part.
    double norm2 = 0.0;
    for (std::size_t i = 0; i < powers.size(); ++i)
        for (std::size_t j = 0; j < powers.size(); ++j)
            norm2 += row(static_cast<Eigen::Index>(i)) * row(static_cast<Eigen::Index>(j)) *
                     monomialOverlap(powers[i], powers[j], l);
    return row / std::sqrt(norm2);
}

// Per angular momentum, this holds the component powers, a diagonal scaling from monomials to
// normalised cartesian functions, and a (2l+1)-row matrix from monomials to pure functions. The
// pure rows are ordered m = 0, +1, -1, +2, -2, and so on.
struct Tables {
    std::array<std::vector<std::array<int, 3>>, maxL + 1> powers;
    std::array<Eigen::MatrixXd, maxL + 1> cartesian;
    std::array<Eigen::MatrixXd, maxL + 1> pure;

    Tables() {
        for (int l = 0; l <= maxL; ++l) {
            const auto li = static_cast<std::size_t>(l);
            powers[li] = makePowers(l);
            const auto n = static_cast<Eigen::Index>(powers[li].size());
            cartesian[li] = Eigen::MatrixXd::Zero(n, n);
            for (Eigen::Index i = 0; i < n; ++i) {
                const auto& p = powers[li][static_cast<std::size_t>(i)];
                // Scales each monomial so it has the norm of x^l under the shared radial factor.
                // For l = 2, xy gets sqrt(3 / 1) and xx gets sqrt(3 / 3) = 1.
                cartesian[li](i, i) = std::sqrt(
                    doubleFactorialOdd(l) / (doubleFactorialOdd(p[0]) * doubleFactorialOdd(p[1]) *
                                             doubleFactorialOdd(p[2])));
            }
            // For s and p every factor above is 1, so the table is the identity and pure equals
            // cartesian.
            if (l < 2) {
                pure[li] = cartesian[li];
                continue;
            }
            pure[li] = Eigen::MatrixXd::Zero(2 * l + 1, n);
            pure[li].row(0) = solidHarmonic(l, 0);
            for (int m = 1; m <= l; ++m) {
                pure[li].row(2 * m - 1) = solidHarmonic(l, m);
                pure[li].row(2 * m) = solidHarmonic(l, -m);
            }
        }
    }
};

const Tables& tables() {
    // A function-local static is built on first use, and C++ runs its constructor only once even
    // when threads reach it together.
    static const Tables instance;
    return instance;
}

// One-dimensional overlaps S[i][j] = integral (x-A)^i (x-B)^j exp(-a(x-A)^2 - b(x-B)^2) dx
// for i <= la, j <= lb, without the exponential prefactor exp(-ab/(a+b) (A-B)^2).
void overlap1d(double a, double b, double A, double B, int la, int lb,
               double (&s)[maxL + 1][maxL + 1]) {
    const double p = a + b;
    // P is the Gaussian product centre. The recurrences below step i up from s[0][0] = sqrt(pi/p),
    // then step j up for every i. Each entry needs s[i-1], s[i-2] or s[i][j-2], so this fill order
    // matters.
    const double P = (a * A + b * B) / p;
    const double xpa = P - A, xpb = P - B;
    const double half = 0.5 / p;
    s[0][0] = std::sqrt(pi / p);
    for (int i = 1; i <= la; ++i)
        s[i][0] = xpa * s[i - 1][0] + (i > 1 ? (i - 1) * half * s[i - 2][0] : 0.0);
    for (int j = 1; j <= lb; ++j)
        for (int i = 0; i <= la; ++i) {
            double v = xpb * s[i][j - 1];
            if (i > 0)
                v += i * half * s[i - 1][j - 1];
            if (j > 1)
                v += (j - 1) * half * s[i][j - 2];
            s[i][j] = v;
        }
}

} // namespace

// offsets[s] is the index of shell s's first function. If the shells give 1, 3 and 5 functions,
// offsets become 0, 1, 4 and functionCount becomes 9. The value and overlap routines below index
// by these offsets, so this must run after the shells change.
void Basis::index() {
    offsets.clear();
    functionCount = 0;
    for (const Shell& shell : shells) {
        offsets.push_back(functionCount);
        functionCount += shell.functionCount();
    }
}

const char* spinText(Spin spin) {
    switch (spin) {
    case Spin::alpha:
        return "alpha";
    case Spin::beta:
        return "beta";
    case Spin::restricted:
        break;
    }
    return "restricted";
}

const std::vector<std::array<int, 3>>& cartesianPowers(int l) {
    // An l outside 0..maxL gets the table of the nearest valid l rather than failing.
    return tables().powers[static_cast<std::size_t>(std::clamp(l, 0, maxL))];
}

const Eigen::MatrixXd& shellTransform(int l, bool pure) {
    const auto li = static_cast<std::size_t>(std::clamp(l, 0, maxL));
    return pure && l >= 2 ? tables().pure[li] : tables().cartesian[li];
}

double primitiveNormalisation(int l, double exponent) {
    // Normalises one primitive x^l exp(-a r^2): (2a/pi)^(3/4) (4a)^(l/2) / sqrt((2l-1)!!). For l =
    // 0 it reduces to (2a/pi)^(3/4).
    return std::pow(2.0 * exponent / pi, 0.75) * std::pow(4.0 * exponent, 0.5 * l) /
           std::sqrt(doubleFactorialOdd(l));
}

double normaliseContraction(Shell& shell) {
    const int l = shell.l;
    double norm2 = 0.0;
    // Sums c_i c_j N_i N_j times the x^l self-overlap of two primitives, (pi/p)^(3/2) (2l-1)!! /
    // (2p)^l. It then divides every coefficient by the square root of that sum and returns the
    // norm before scaling. A zero or non-finite norm leaves the coefficients untouched.
    const std::size_t n = std::min(shell.exponents.size(), shell.coefficients.size());
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) {
            const double ai = shell.exponents[i], aj = shell.exponents[j];
            const double p = ai + aj;
            norm2 += shell.coefficients[i] * shell.coefficients[j] * primitiveNormalisation(l, ai) *
                     primitiveNormalisation(l, aj) * std::pow(pi / p, 1.5) * doubleFactorialOdd(l) /
                     std::pow(2.0 * p, l);
        }
    const double norm = std::sqrt(norm2);
    if (norm > 0.0 && std::isfinite(norm))
        for (double& c : shell.coefficients)
            c /= norm;
    return norm;
}

std::string functionsKind(const Basis& basis) {
    // Only d and higher shells decide the kind, since s and p are the same either way. Returns
    // "mixed", "pure" or "cartesian", and an empty string only when there are no shells.
    bool pure = false, cartesian = false;
    for (const Shell& shell : basis.shells)
        if (shell.l >= 2)
            (shell.pure ? pure : cartesian) = true;
    // Without d or higher shells, what the file declared for them (carried on s and p).
    if (!pure && !cartesian)
        for (const Shell& shell : basis.shells)
            (shell.pure ? pure : cartesian) = true;
    if (pure && cartesian)
        return "mixed";
    if (pure)
        return "pure";
    if (cartesian)
        return "cartesian";
    return "";
}

void basisFunctionValues(const Basis& basis, const std::array<double, 3>& pointBohr,
                         std::vector<double>& out) {
    // Output has one entry per basis function, zero-filled. A shell with l outside 0..maxL, or a
    // shell beyond the offsets, keeps its zeros.
    out.assign(static_cast<std::size_t>(std::max(basis.functionCount, 0)), 0.0);
    double monomials[(maxL + 1) * (maxL + 2) / 2];
    for (std::size_t s = 0; s < basis.shells.size() && s < basis.offsets.size(); ++s) {
        const Shell& shell = basis.shells[s];
        if (shell.l < 0 || shell.l > maxL)
            continue;
        const double dx = pointBohr[0] - shell.centreBohr[0];
        const double dy = pointBohr[1] - shell.centreBohr[1];
        const double dz = pointBohr[2] - shell.centreBohr[2];
        const double r2 = dx * dx + dy * dy + dz * dz;
        // The contracted radial part is the sum of c_k N_k exp(-a_k r^2), shared by every function
        // of the shell.
        double radial = 0.0;
        const std::size_t n = std::min(shell.exponents.size(), shell.coefficients.size());
        for (std::size_t k = 0; k < n; ++k)
            radial += shell.coefficients[k] * primitiveNormalisation(shell.l, shell.exponents[k]) *
                      std::exp(-shell.exponents[k] * r2);
        double px[maxL + 1], py[maxL + 1], pz[maxL + 1];
        px[0] = py[0] = pz[0] = 1.0;
        // Powers of the displacement up to l, so each monomial below is a product of three table
        // lookups.
        for (int k = 1; k <= shell.l; ++k) {
            px[k] = px[k - 1] * dx;
            py[k] = py[k - 1] * dy;
            pz[k] = pz[k - 1] * dz;
        }
        const auto& powers = cartesianPowers(shell.l);
        for (std::size_t j = 0; j < powers.size(); ++j)
            monomials[j] = px[powers[j][0]] * py[powers[j][1]] * pz[powers[j][2]];
        const Eigen::MatrixXd& transform = shellTransform(shell.l, shell.pure);
        const int first = basis.offsets[s];
        // Each function value is its transform row times the monomials, times the radial part.
        // Pure shells thus yield 2l+1 values from (l+1)(l+2)/2 monomials.
        for (Eigen::Index i = 0; i < transform.rows(); ++i) {
            const auto index = static_cast<std::size_t>(first + i);
            if (index >= out.size())
                break;
            double value = 0.0;
            for (Eigen::Index j = 0; j < transform.cols(); ++j)
                value += transform(i, j) * monomials[j];
            out[index] = radial * value;
        }
    }
}

double orbitalValue(const Basis& basis, const OrbitalSet& set, int orbital,
                    const std::array<double, 3>& pointBohr) {
    // Returns 0 instead of a value when the orbital index is out of range or the coefficient rows
    // do not match the basis. Each call evaluates the whole basis at the point.
    if (!set.hasCoefficients() || orbital < 0 || orbital >= set.coefficients.cols() ||
        set.coefficients.rows() != basis.functionCount)
        return 0.0;
    std::vector<double> values;
    basisFunctionValues(basis, pointBohr, values);
    double sum = 0.0;
    for (std::size_t i = 0; i < values.size(); ++i)
        sum += set.coefficients(static_cast<Eigen::Index>(i), orbital) * values[i];
    return sum;
}

Eigen::MatrixXd overlapMatrix(const Basis& basis) {
    const int n = basis.functionCount;
    Eigen::MatrixXd overlap = Eigen::MatrixXd::Zero(n, n);
    double sx[maxL + 1][maxL + 1], sy[maxL + 1][maxL + 1], sz[maxL + 1][maxL + 1];
    // Only pairs with s2 <= s1 are computed, and each block is mirrored below. On the diagonal, s1
    // == s2, the same block is written twice.
    for (std::size_t s1 = 0; s1 < basis.shells.size(); ++s1) {
        const Shell& A = basis.shells[s1];
        const auto& powersA = cartesianPowers(A.l);
        for (std::size_t s2 = 0; s2 <= s1; ++s2) {
            const Shell& B = basis.shells[s2];
            const auto& powersB = cartesianPowers(B.l);
            Eigen::MatrixXd monomial =
                Eigen::MatrixXd::Zero(static_cast<Eigen::Index>(powersA.size()),
                                      static_cast<Eigen::Index>(powersB.size()));
            double ab2 = 0.0;
            for (std::size_t k = 0; k < 3; ++k)
                ab2 += (A.centreBohr[k] - B.centreBohr[k]) * (A.centreBohr[k] - B.centreBohr[k]);
            for (std::size_t i = 0; i < A.exponents.size() && i < A.coefficients.size(); ++i)
                for (std::size_t j = 0; j < B.exponents.size() && j < B.coefficients.size(); ++j) {
                    const double a = A.exponents[i], b = B.exponents[j];
                    // Primitive normalisations, contraction coefficients and the exp(-ab/(a+b)
                    // |A-B|^2) prefactor that overlap1d leaves out.
                    const double factor =
                        A.coefficients[i] * B.coefficients[j] * primitiveNormalisation(A.l, a) *
                        primitiveNormalisation(B.l, b) * std::exp(-a * b / (a + b) * ab2);
                    // A pair whose factor underflows to 0, such as distant tight primitives, adds
                    // nothing, so its 1D overlaps are skipped.
                    if (factor == 0.0)
                        continue;
                    overlap1d(a, b, A.centreBohr[0], B.centreBohr[0], A.l, B.l, sx);
                    overlap1d(a, b, A.centreBohr[1], B.centreBohr[1], A.l, B.l, sy);
                    overlap1d(a, b, A.centreBohr[2], B.centreBohr[2], A.l, B.l, sz);
                    // A 3D monomial overlap is the product of the three 1D overlaps at that
                    // component's powers.
                    for (std::size_t p = 0; p < powersA.size(); ++p)
                        for (std::size_t q = 0; q < powersB.size(); ++q) {
                            const auto& u = powersA[p];
                            const auto& v = powersB[q];
                            monomial(static_cast<Eigen::Index>(p), static_cast<Eigen::Index>(q)) +=
                                factor * sx[u[0]][v[0]] * sy[u[1]][v[1]] * sz[u[2]][v[2]];
                        }
                }
            // Turns the monomial block into function overlaps as T_A M T_B^T, with cartesian or
            // pure shapes per shell.
            const Eigen::MatrixXd block =
                shellTransform(A.l, A.pure) * monomial * shellTransform(B.l, B.pure).transpose();
            const int oa = basis.offsets[s1], ob = basis.offsets[s2];
            overlap.block(oa, ob, block.rows(), block.cols()) = block;
            overlap.block(ob, oa, block.cols(), block.rows()) = block.transpose();
        }
    }
    return overlap;
}

double orthonormalityDeviation(const Eigen::MatrixXd& overlap, const OrbitalSet& set) {
    // Returns the largest |C^T S C - I| entry over printed columns. It gives 0 when the sizes
    // disagree or no column is printed.
    if (!set.hasCoefficients() || set.coefficients.rows() != overlap.rows())
        return 0.0;
    // A column of zeros is an orbital the file did not print: it has nothing to test.
    Eigen::MatrixXd printed(set.coefficients.rows(), set.coefficients.cols());
    Eigen::Index count = 0;
    for (Eigen::Index k = 0; k < set.coefficients.cols(); ++k)
        if ((set.coefficients.col(k).array() != 0.0).any())
            printed.col(count++) = set.coefficients.col(k);
    if (count == 0)
        return 0.0;
    const auto columns = printed.leftCols(count);
    const Eigen::MatrixXd m = columns.transpose() * overlap * columns;
    const Eigen::MatrixXd deviation = m - Eigen::MatrixXd::Identity(m.rows(), m.cols());
    return deviation.cwiseAbs().maxCoeff();
}

void rotateOrbitals(Orbitals& orbitals, const Eigen::Matrix3d& rotation,
                    const Eigen::Vector3d& shiftBohr) {
    Basis& basis = orbitals.basis;
    // Functions of one shell span a space that rotations keep: phi_i(R^T u) = sum_j D_ji
    // phi_j(u). D is found from the angular parts at a few fixed points by least squares
    // (exact, the system being consistent).
    std::array<Eigen::MatrixXd, maxL + 1> turnPure, turnCartesian;
    auto angular = [](const Eigen::MatrixXd& transform, int l, const Eigen::Vector3d& u) {
        const auto& powers = cartesianPowers(l);
        Eigen::VectorXd monomials(static_cast<Eigen::Index>(powers.size()));
        for (std::size_t j = 0; j < powers.size(); ++j)
            monomials(static_cast<Eigen::Index>(j)) = std::pow(u.x(), powers[j][0]) *
                                                      std::pow(u.y(), powers[j][1]) *
                                                      std::pow(u.z(), powers[j][2]);
        return Eigen::VectorXd(transform * monomials);
    };
    auto turn = [&](int l, bool pure) -> const Eigen::MatrixXd& {
        auto& cache = pure && l >= 2 ? turnPure : turnCartesian;
        Eigen::MatrixXd& d = cache[static_cast<std::size_t>(l)];
        if (d.size() > 0)
            return d;
        const Eigen::MatrixXd& transform = shellTransform(l, pure);
        const Eigen::Index n = transform.rows();
        // 3n + 6 sample points for n functions make an overdetermined system. The D from least
        // squares is exact when the points do not all lie where the functions are degenerate.
        const Eigen::Index points = 3 * n + 6;
        Eigen::MatrixXd f(points, n), g(points, n);
        for (Eigen::Index k = 0; k < points; ++k) {
            // Points spread over a sphere shell, fixed so the result is reproducible.
            const double a = 0.7 * static_cast<double>(k) + 0.3,
                         b = 1.3 * static_cast<double>(k) + 0.1;
            const Eigen::Vector3d u(std::sin(a) * std::cos(b), std::sin(a) * std::sin(b),
                                    std::cos(a) + 0.01 * static_cast<double>(k % 5));
            f.row(k) = angular(transform, l, u).transpose();
            g.row(k) = angular(transform, l, rotation.transpose() * u).transpose();
        }
        // g(k,i) = phi_i(R^T u_k) = sum_j f(k,j) D_ji. Expanding a rotated orbital, sum_i c_i
        // phi_i(R^T u) = sum_j (D c)_j phi_j(u), so coefficients map by D times the block. The
        // radial part is unchanged by rotation.
        d = f.colPivHouseholderQr().solve(g); // f * d = g: column i holds D_ji
        return d;
    };
    std::vector<Eigen::MatrixXd> perShell;
    // Every centre becomes rotation * centre + shift. perShell keeps one matrix per shell in shell
    // order, cached per l and kind, so each l is solved once.
    for (Shell& shell : basis.shells) {
        const Eigen::Vector3d c(shell.centreBohr[0], shell.centreBohr[1], shell.centreBohr[2]);
        const Eigen::Vector3d moved = rotation * c + shiftBohr;
        shell.centreBohr = {moved.x(), moved.y(), moved.z()};
        perShell.push_back(turn(std::clamp(shell.l, 0, maxL), shell.pure));
    }
    for (OrbitalSet& set : orbitals.sets) {
        // Sets whose rows do not match the basis are left unrotated.
        if (!set.hasCoefficients() || set.coefficients.rows() != basis.functionCount)
            continue;
        for (std::size_t s = 0; s < basis.shells.size(); ++s) {
            const Eigen::Index n = perShell[s].rows();
            const Eigen::MatrixXd block = set.coefficients.middleRows(basis.offsets[s], n);
            set.coefficients.middleRows(basis.offsets[s], n) = perShell[s] * block;
        }
    }
}

void measureOrbitals(Orbitals& orbitals) {
    orbitals.functions = functionsKind(orbitals.basis);
    bool any = false;
    double worst = 0.0;
    Eigen::MatrixXd overlap;
    for (const OrbitalSet& set : orbitals.sets) {
        if (!set.hasCoefficients())
            continue;
        // The overlap matrix is built once, and only when some set has coefficients. With no set
        // to test, the deviation is Orbitals::unknown.
        if (!any)
            overlap = overlapMatrix(orbitals.basis);
        any = true;
        worst = std::max(worst, orthonormalityDeviation(overlap, set));
    }
    orbitals.orthonormalityDeviation = any ? worst : Orbitals::unknown;
}
