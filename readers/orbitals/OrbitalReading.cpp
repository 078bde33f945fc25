// Program conventions of orbital files turned into the canonical basis: component orders,
// normalisation of primitives, contractions and cartesian components, and the signs of pure
// components; the choice among them by the orthonormality of the orbitals read.
#include "readers/orbitals/OrbitalReading.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace orbitalread {

namespace {

// clang-format off
constexpr const char* moldenD[] = {"xx", "yy", "zz", "xy", "xz", "yz"};
constexpr const char* moldenF[] = {"xxx", "yyy", "zzz", "xyy", "xxy", "xxz", "xzz", "yzz", "yyz",
                                   "xyz"};
constexpr const char* moldenG[] = {"xxxx", "yyyy", "zzzz", "xxxy", "xxxz", "xyyy", "yyyz",
                                   "xzzz", "yzzz", "xxyy", "xxzz", "yyzz", "xxyz", "xyyz",
                                   "xyzz"};
// Gaussian lists g and h shells with z falling fastest from zzzz to xxxx.
constexpr const char* gaussianG[] = {"zzzz", "yzzz", "yyzz", "yyyz", "yyyy", "xzzz", "xyzz",
                                     "xyyz", "xyyy", "xxzz", "xxyz", "xxyy", "xxxz", "xxxy",
                                     "xxxx"};
constexpr const char* gaussianH[] = {"zzzzz", "yzzzz", "yyzzz", "yyyzz", "yyyyz", "yyyyy",
                                     "xzzzz", "xyzzz", "xyyzz", "xyyyz", "xyyyy", "xxzzz",
                                     "xxyzz", "xxyyz", "xxyyy", "xxxzz", "xxxyz", "xxxyy",
                                     "xxxxz", "xxxxy", "xxxxx"};
// clang-format on

double doubleFactorialOdd(int n) {
    // Returns (2n-1)!!: for n = 3 the loop multiplies 5·3 = 15, and for n = 0 or 1 it multiplies
    // nothing and leaves 1, so a zero power gives the factor (-1)!! = 1.
    double result = 1.0;
    for (int k = 2 * n - 1; k > 1; k -= 2)
        result *= k;
    return result;
}

// Canonical index of the monomial named by `name` ("xxy"), -1 when it is not of degree l.
int canonicalIndex(int l, const char* name) {
    // Any letter other than x or y counts as z; "xxy" gives a = 2, b = 1, c = 0, and a name of
    // another length gives -1.
    int a = 0, b = 0, c = 0;
    for (const char* p = name; *p; ++p)
        (*p == 'x' ? a : *p == 'y' ? b : c) += 1;
    if (a + b + c != l)
        return -1;
    const auto& powers = cartesianPowers(l);
    for (std::size_t i = 0; i < powers.size(); ++i)
        if (powers[i][0] == a && powers[i][1] == b && powers[i][2] == c)
            return static_cast<int>(i);
    return -1;
}

// Rows of the file's functions of one shell -> canonical rows: canonical = M * file.
Eigen::MatrixXd componentMap(const RawShell& shell, const ProgramConvention& convention) {
    // The probe has no exponents or coefficients; it is built only to ask functionCount and isPure
    // from the raw l and pure flag.
    const Shell probe{shell.atom, shell.centreBohr, shell.l, shell.pure, {}, {}};
    const int n = probe.functionCount();
    Eigen::MatrixXd map = Eigen::MatrixXd::Zero(n, n);
    if (probe.isPure()) {
        for (int i = 0; i < n; ++i) {
            // Pure components run m = 0, then one pair per |m|: i = 5 and 6 give |m| = 3, i = 7
            // and 8 give |m| = 4, and only these pairs are negated.
            const int absM = (i + 1) / 2;
            map(i, i) = convention.flipPureComponents34 && (absM == 3 || absM == 4) ? -1.0 : 1.0;
        }
        return map;
    }
    const auto& powers = cartesianPowers(shell.l);
    // An l outside 0..5 takes the canonical order.
    const CartesianOrder order = shell.l >= 0 && shell.l <= 5
                                     ? convention.cartesianOrder[static_cast<std::size_t>(shell.l)]
                                     : nullptr;
    for (int i = 0; i < n; ++i) {
        const int j = order ? canonicalIndex(shell.l, order[i]) : i;
        // A name not found at this degree leaves column i all zero, so that file function's
        // coefficients drop out.
        if (j < 0)
            continue;
        const auto& p = powers[static_cast<std::size_t>(j)];
        // The canonical component is sqrt((2l-1)!!/((2a-1)!!(2b-1)!!(2c-1)!!)) times the
        // axis-normalised monomial.
        const double canonicalFactor = std::sqrt(
            doubleFactorialOdd(shell.l) /
            (doubleFactorialOdd(p[0]) * doubleFactorialOdd(p[1]) * doubleFactorialOdd(p[2])));
        // For the xy component of a d shell, p = (1,1,0) and canonicalFactor = sqrt(3) gives an
        // entry of 1/sqrt(3) when axis-normalised. With cartesiansTimesDoubleFactorial the entry
        // becomes 1. For xx, canonicalFactor = 1, so the entry is 1, or sqrt(3) with that flag.
        double fileFactor = convention.axisNormalisedCartesians ? 1.0 : canonicalFactor;
        if (convention.cartesiansTimesDoubleFactorial && shell.l >= 2)
            fileFactor *= std::sqrt(doubleFactorialOdd(shell.l));
        map(j, i) = fileFactor / canonicalFactor;
    }
    return map;
}

} // namespace

const std::array<CartesianOrder, 6> moldenCartesianOrder{nullptr, nullptr, moldenD,
                                                         moldenF, moldenG, nullptr};
const std::array<CartesianOrder, 6> gaussianCartesianOrder{nullptr, nullptr,   moldenD,
                                                           moldenF, gaussianG, gaussianH};

Orbitals buildOrbitals(const std::vector<RawShell>& shells, const std::vector<RawSet>& sets,
                       const ProgramConvention& convention) {
    Orbitals orbitals;
    orbitals.convention = convention.name;
    std::vector<Eigen::MatrixXd> maps;
    std::vector<double> contractionNorms;
    for (const RawShell& raw : shells) {
        Shell shell{raw.atom, raw.centreBohr, raw.l, raw.pure, raw.exponents, raw.coefficients};
        // Only as many primitives as both lists hold are rescaled.
        if (convention.unnormalisedPrimitives)
            for (std::size_t k = 0; k < shell.coefficients.size() && k < shell.exponents.size();
                 ++k)
                shell.coefficients[k] /= primitiveNormalisation(shell.l, shell.exponents[k]);
        // The returned norm is kept per shell. It scales the shell's rows when
        // unnormalisedContractions is set, and it decides the note added to the standard reading
        // below.
        contractionNorms.push_back(normaliseContraction(shell));
        maps.push_back(componentMap(raw, convention));
        orbitals.basis.shells.push_back(std::move(shell));
    }
    // Must run before the sets are carried over, because they read basis.offsets and
    // basis.functionCount.
    orbitals.basis.index();
    // Psi4 1.0 wrote contractions that are not normalised; the standard reading says so when
    // it normalised them.
    for (const double norm : contractionNorms)
        if (std::abs(norm - 1.0) > 1e-3 && std::string_view(convention.name) == "standard") {
            orbitals.convention += " (contractions renormalised)";
            break;
        }
    const Basis& basis = orbitals.basis;
    for (const RawSet& raw : sets) {
        OrbitalSet set;
        set.spin = raw.spin;
        set.energies = raw.energies;
        set.occupations = raw.occupations;
        set.symmetries = raw.symmetries;
        // Symmetries and occupations are padded or cut to the number of energies; added
        // occupations are 0.
        set.symmetries.resize(set.energies.size());
        set.occupations.resize(set.energies.size(), 0.0);
        // A set whose row count differs from the basis keeps empty coefficients but still gets its
        // levels and HOMO.
        if (raw.coefficients.rows() == basis.functionCount && raw.coefficients.cols() > 0) {
            set.coefficients.resize(basis.functionCount, raw.coefficients.cols());
            for (std::size_t s = 0; s < basis.shells.size(); ++s) {
                const int first = basis.offsets[s];
                // Each map is square, one row per function of shell s, so it transforms the rows
                // from first to first + n in place of the file's.
                const auto n = static_cast<Eigen::Index>(maps[s].rows());
                double scale = 1.0;
                if (convention.unnormalisedContractions)
                    scale = contractionNorms[s];
                set.coefficients.middleRows(first, n) =
                    scale * maps[s] * raw.coefficients.middleRows(first, n);
            }
        }
        set.homo = highestOccupied(set);
        orbitals.sets.push_back(std::move(set));
    }
    // chooseConvention judges this result by its orthonormalityDeviation.
    measureOrbitals(orbitals);
    return orbitals;
}

Orbitals chooseConvention(const std::vector<RawShell>& shells, const std::vector<RawSet>& sets,
                          const std::vector<ProgramConvention>& candidates, double tolerance) {
    // With no candidates the loop is skipped, and an empty Orbitals is returned with the warning
    // and a deviation of 0.
    Orbitals first;
    double worst = 0.0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        Orbitals orbitals = buildOrbitals(shells, sets, candidates[i]);
        const double deviation = orbitals.orthonormalityDeviation;
        // A NaN deviation also passes, because NaN > tolerance is false.
        if (!(deviation > tolerance)) // passes, or nothing to test
            return orbitals;
        // Only the first candidate's orbitals and deviation are kept for the warning; later
        // candidates that fail are dropped.
        if (i == 0) {
            worst = deviation;
            first = std::move(orbitals);
        }
    }
    // snprintf cuts the message to 159 characters if the convention name is long.
    char text[160];
    std::snprintf(text, sizeof text,
                  "The orbitals are not orthonormal under any known convention "
                  "(largest |C^T S C - 1| %.3g with the %s reading).",
                  worst, first.convention.c_str());
    first.warning = text;
    return first;
}

int highestOccupied(const OrbitalSet& set) {
    // With energies -0.5, -0.3 and occupations 2, 0, the HOMO is 0. An equal energy later in the
    // list takes the place, since !(e < e) holds.
    int homo = -1;
    for (std::size_t i = 0; i < set.energies.size() && i < set.occupations.size(); ++i)
        // An unknown (NaN) level keeps no later occupied level from the place.
        if (set.occupations[i] > 0.0 &&
            (homo < 0 || !(set.energies[i] < set.energies[static_cast<std::size_t>(homo)])))
            homo = static_cast<int>(i);
    return homo;
}

// Gives, for example, "mol.fchk:12: text".
std::string placeText(const std::string& path, int line, std::string_view what) {
    return path + ":" + std::to_string(line) + ": " + std::string(what);
}

} // namespace orbitalread
