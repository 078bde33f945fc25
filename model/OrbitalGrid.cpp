// The grid evaluator. Every field is a sum over orbitals psi_o = sum over shells of
// R_s(r) * P_so(x, y, z): the shell's contracted radial part times a polynomial, the orbital's
// coefficients folded through the shell's transform into monomial coefficients once per grid.
// Points are taken a row at a time (the fastest grid index), so that every loop over points
// runs over contiguous buffers that each thread allocates once. On a grid with axes along x,
// y and z, exp(-a r^2) = exp(-a dx^2) exp(-a dy^2) exp(-a dz^2): the three factors are tabled
// per primitive once per grid, and no exponential is taken per point.
#include "model/OrbitalGrid.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <new>
#include <thread>

#include "model/LargeBuffers.h"

namespace OrbitalGrids {
namespace {

// The number of Cartesian monomials of degree maxAngularMomentum, (L+1)(L+2)/2, for example 6 for
// L = 2. Lower degrees have fewer, so this bounds the power tables of every shell and the monomial
// rows of the scratch buffers.
constexpr int maxCartesian = (Basis::maxAngularMomentum + 1) * (Basis::maxAngularMomentum + 2) / 2;

// One shell that adds to at least one column. `cutoff2` comes from the shell's most diffuse
// primitive, so it is the widest of its primitive cutoffs. `firstPrimitive` indexes the plan's
// per-primitive vectors.
struct ShellPlan {
    std::array<double, 3> centre{};
    int l = 0;
    int cartesianCount = 1;
    int firstPrimitive = 0, primitiveCount = 0;
    double cutoff2 = 0.0;             // bohr^2: no contribution beyond
    std::size_t firstCoefficient = 0; // into Plan::monomial, columns x cartesianCount
    std::array<int, maxCartesian> xPower{}, yPower{}, zPower{};
};

// What one pass over the points computes: `columns` orbitals (coefficient vectors over the
// basis), written out one grid each, or, with weights, one grid of sum_o w_o psi_o^2.
struct Plan {
    std::vector<ShellPlan> shells;
    // Each coefficient already carries the primitive's normalisation, so the point loops multiply
    // by one number.
    std::vector<double> exponents, coefficients, cutoffs2; // per primitive; coefficient c N
    std::vector<double> monomial; // per shell: [column * cartesianCount + monomial]
    int columns = 0;
    // When weights are given, there is one per column, and all columns add into the single output
    // grid.
    std::vector<double> weights; // empty: one grid per column
    int maxL = 0;
};

// r^2 beyond which exp(-a r^2) is below the screening threshold; infinite for a broken
// exponent, so that such a shell is evaluated everywhere rather than dropped.
double cutoffSquared(double exponent) {
    if (!(exponent > 0.0) || !std::isfinite(exponent))
        return std::numeric_limits<double>::infinity();
    return std::log(1.0 / screeningThreshold) / exponent;
}

// A shell is left out when its l is out of range, its block of functions lies outside the
// coefficient rows, its block is zero in every column, or it has no primitives. The plan is built
// once per fill and is only read by the worker threads.
Plan makePlan(const Basis& basis, const Eigen::MatrixXd& columns, std::vector<double> weights) {
    Plan plan;
    plan.columns = static_cast<int>(columns.cols());
    plan.weights = std::move(weights);
    for (std::size_t s = 0; s < basis.shells.size() && s < basis.offsets.size(); ++s) {
        const Shell& shell = basis.shells[s];
        if (shell.l < 0 || shell.l > Basis::maxAngularMomentum)
            continue;
        // The transform's rows are the shell's basis functions and its columns the Cartesian
        // monomials. Its transpose times the coefficient block therefore gives the coefficients of
        // each monomial for every column.
        const Eigen::MatrixXd& transform = shellTransform(shell.l, shell.pure);
        const int first = basis.offsets[s];
        // This stops the block read from going past the coefficient matrix.
        if (first < 0 || first + transform.rows() > columns.rows())
            continue;
        // Monomial coefficients of every column: transform^T times the shell's block.
        const Eigen::MatrixXd block =
            transform.transpose() * columns.block(first, 0, transform.rows(), columns.cols());
        if (block.cwiseAbs().maxCoeff() == 0.0)
            continue; // no column has this shell: nothing to add anywhere
        ShellPlan sp;
        sp.centre = shell.centreBohr;
        sp.l = shell.l;
        sp.cartesianCount = static_cast<int>(transform.cols());
        const auto& powers = cartesianPowers(shell.l);
        for (std::size_t j = 0; j < powers.size(); ++j) {
            sp.xPower[j] = powers[j][0];
            sp.yPower[j] = powers[j][1];
            sp.zPower[j] = powers[j][2];
        }
        sp.firstPrimitive = static_cast<int>(plan.exponents.size());
        // The smallest exponent decays slowest, so its cutoff covers every primitive of the shell.
        double mostDiffuse = std::numeric_limits<double>::infinity();
        const std::size_t n = std::min(shell.exponents.size(), shell.coefficients.size());
        for (std::size_t k = 0; k < n; ++k) {
            const double a = shell.exponents[k];
            plan.exponents.push_back(a);
            plan.coefficients.push_back(shell.coefficients[k] * primitiveNormalisation(shell.l, a));
            plan.cutoffs2.push_back(cutoffSquared(a));
            mostDiffuse = std::min(mostDiffuse, a);
        }
        sp.primitiveCount = static_cast<int>(n);
        // The shell has no primitives and so adds nothing. Nothing has been pushed for it, so the
        // per-primitive vectors stay aligned.
        if (n == 0)
            continue;
        sp.cutoff2 = cutoffSquared(mostDiffuse);
        sp.firstCoefficient = plan.monomial.size();
        // The values are stored column by column, then monomial by monomial. evaluateRow reads
        // them back as d[o * count + m].
        for (Eigen::Index o = 0; o < block.cols(); ++o)
            for (Eigen::Index j = 0; j < block.rows(); ++j)
                plan.monomial.push_back(block(j, o));
        plan.maxL = std::max(plan.maxL, shell.l);
        plan.shells.push_back(sp);
    }
    return plan;
}

// The points of a grid, and on a grid along x, y and z the tabled Gaussian factors.
struct Layout {
    std::array<double, 3> origin{};
    std::array<std::array<double, 3>, 3> axes{};
    int nx = 0, ny = 0, nz = 0;
    bool separable = false;
    std::vector<double> ex, ey, ez; // [primitive * n + index]
};

// Tables are made only when each axis vector points along its own coordinate axis, with every
// off-diagonal component exactly 0. The tables take exponents.size() * (nx + ny + nz) doubles:
// 1000 primitives on a 200-point cube give 600000 doubles.
Layout makeLayout(const ScalarGrid& shape, const Plan& plan) {
    Layout layout;
    layout.origin = shape.origin;
    layout.axes = shape.axes;
    layout.nx = shape.counts[0];
    layout.ny = shape.counts[1];
    layout.nz = shape.counts[2];
    const auto& a = shape.axes;
    layout.separable = a[0][1] == 0.0 && a[0][2] == 0.0 && a[1][0] == 0.0 && a[1][2] == 0.0 &&
                       a[2][0] == 0.0 && a[2][1] == 0.0;
    if (!layout.separable)
        return layout;
    auto table = [&](std::vector<double>& out, int axis, int count) {
        const auto c = static_cast<std::size_t>(axis);
        out.resize(plan.exponents.size() * static_cast<std::size_t>(count));
        for (const ShellPlan& sp : plan.shells)
            for (int p = 0; p < sp.primitiveCount; ++p) {
                const double exponent =
                    plan.exponents[static_cast<std::size_t>(sp.firstPrimitive + p)];
                const std::size_t at = static_cast<std::size_t>(sp.firstPrimitive + p) *
                                       static_cast<std::size_t>(count);
                for (int i = 0; i < count; ++i) {
                    // This uses only the diagonal step a[c][c], which is right because the layout
                    // is separable. Each entry holds the one-axis factor for its primitive,
                    // measured from its own shell's centre.
                    const double d = shape.origin[c] + i * a[c][c] - sp.centre[c];
                    out[at + static_cast<std::size_t>(i)] = std::exp(-exponent * d * d);
                }
            }
    };
    table(layout.ex, 0, layout.nx);
    table(layout.ey, 1, layout.ny);
    table(layout.ez, 2, layout.nz);
    return layout;
}

// The indices k in [0, n) with a k^2 + 2 b k + c < limit (the squared distance along a row
// from a centre); false when there are none.
bool within(double a, double b, double c, double limit, int n, int& k0, int& k1) {
    if (std::isinf(limit)) {
        k0 = 0;
        k1 = n;
        return n > 0;
    }
    const double rest = c - limit;
    // A zero step puts every point of the row at the same distance c: either all of them pass or
    // none does.
    if (!(a > 0.0)) {
        k0 = 0;
        k1 = rest < 0.0 ? n : 0;
        return k1 > 0;
    }
    const double discriminant = b * b - a * rest;
    // A tangent row, or one that misses the sphere, has no point inside.
    if (!(discriminant > 0.0))
        return false;
    const double root = std::sqrt(discriminant);
    const double low = std::ceil((-b - root) / a);
    const double high = std::floor((-b + root) / a) + 1.0;
    const double top = static_cast<double>(n);
    k0 = static_cast<int>(std::clamp(low, 0.0, top));
    k1 = static_cast<int>(std::clamp(high, 0.0, top));
    return k0 < k1;
}

// One thread's buffers, taken once per fill.
struct Scratch {
    std::vector<double> radial, monomials, psi, powers;
    Scratch(const Plan& plan, int nz)
        : radial(static_cast<std::size_t>(nz)),
          monomials(static_cast<std::size_t>(maxCartesian) * static_cast<std::size_t>(nz)),
          psi(static_cast<std::size_t>(std::max(plan.columns, 1)) * static_cast<std::size_t>(nz)),
          powers(3 * static_cast<std::size_t>(plan.maxL + 1)) {}
};

// Row (i, j): the points (i, j, 0 .. nz-1). outputs[c] + offset receives column c (or the
// weighted density in outputs[0]).
void evaluateRow(const Plan& plan, const Layout& layout, bool screening, int i, int j,
                 Scratch& scratch, const std::vector<float*>& outputs) {
    const int nz = layout.nz;
    const auto nzs = static_cast<std::size_t>(nz);
    double* const psi = scratch.psi.data();
    // Every shell adds into psi, so psi must start the row at zero.
    std::fill(scratch.psi.begin(), scratch.psi.end(), 0.0);
    std::array<double, 3> start = layout.origin;
    const auto& ax = layout.axes;
    for (std::size_t c = 0; c < 3; ++c)
        start[c] += i * ax[0][c] + j * ax[1][c];
    const std::array<double, 3> step = ax[2];
    const double a2 = step[0] * step[0] + step[1] * step[1] + step[2] * step[2];
    double* const radial = scratch.radial.data();
    double* const g = scratch.monomials.data();

    for (const ShellPlan& sp : plan.shells) {
        const double d0x = start[0] - sp.centre[0], d0y = start[1] - sp.centre[1],
                     d0z = start[2] - sp.centre[2];
        const double b = d0x * step[0] + d0y * step[1] + d0z * step[2];
        const double c = d0x * d0x + d0y * d0y + d0z * d0z;
        int k0 = 0, k1 = nz;
        if (screening && !within(a2, b, c, sp.cutoff2, nz, k0, k1))
            continue;
        // Only the shell's range is cleared. Entries outside it keep values from earlier shells,
        // but every later loop for this shell stops at [k0, k1), so it never reads them.
        std::fill(radial + k0, radial + k1, 0.0);
        for (int p = 0; p < sp.primitiveCount; ++p) {
            const auto primitive = static_cast<std::size_t>(sp.firstPrimitive + p);
            int q0 = k0, q1 = k1;
            if (screening) {
                if (!within(a2, b, c, plan.cutoffs2[primitive], nz, q0, q1))
                    continue;
                q0 = std::max(q0, k0);
                q1 = std::min(q1, k1);
            }
            const double coefficient = plan.coefficients[primitive];
            if (layout.separable) {
                // On a separable grid, exp(-a r^2) = ex[i] * ey[j] * ez[k]. The first two factors
                // are fixed for the row, so they go into w. If they underflow to 0, the primitive
                // is skipped for the whole row.
                const double w = coefficient *
                                 layout.ex[primitive * static_cast<std::size_t>(layout.nx) +
                                           static_cast<std::size_t>(i)] *
                                 layout.ey[primitive * static_cast<std::size_t>(layout.ny) +
                                           static_cast<std::size_t>(j)];
                if (w == 0.0)
                    continue;
                const double* e = layout.ez.data() + primitive * nzs;
                for (int k = q0; k < q1; ++k)
                    radial[k] += w * e[k];
            } else {
                const double exponent = plan.exponents[primitive];
                for (int k = q0; k < q1; ++k)
                    radial[k] += coefficient * std::exp(-exponent * ((a2 * k + 2.0 * b) * k + c));
            }
        }

        // The shell's monomials times the radial part, one row of g per monomial.
        const int count = sp.cartesianCount;
        const double* rows = radial;
        // An s shell uses the radial part as its one row. A p shell writes three rows in x, y, z
        // order without consulting the power table.
        if (sp.l == 1) {
            for (int k = k0; k < k1; ++k) {
                g[k] = (d0x + k * step[0]) * radial[k];
                g[nzs + static_cast<std::size_t>(k)] = (d0y + k * step[1]) * radial[k];
                g[2 * nzs + static_cast<std::size_t>(k)] = (d0z + k * step[2]) * radial[k];
            }
            rows = g;
        } else if (sp.l >= 2) {
            // For each point, the powers d^0..d^l of each displacement are built once, so each
            // monomial is a product of three table lookups.
            double* px = scratch.powers.data();
            double* py = px + sp.l + 1;
            double* pz = py + sp.l + 1;
            for (int k = k0; k < k1; ++k) {
                px[0] = py[0] = pz[0] = 1.0;
                const double dx = d0x + k * step[0], dy = d0y + k * step[1], dz = d0z + k * step[2];
                for (int e = 1; e <= sp.l; ++e) {
                    px[e] = px[e - 1] * dx;
                    py[e] = py[e - 1] * dy;
                    pz[e] = pz[e - 1] * dz;
                }
                for (int m = 0; m < count; ++m)
                    g[static_cast<std::size_t>(m) * nzs + static_cast<std::size_t>(k)] =
                        radial[k] * px[sp.xPower[static_cast<std::size_t>(m)]] *
                        py[sp.yPower[static_cast<std::size_t>(m)]] *
                        pz[sp.zPower[static_cast<std::size_t>(m)]];
            }
            rows = g;
        }
        const double* d = plan.monomial.data() + sp.firstCoefficient;
        for (int o = 0; o < plan.columns; ++o) {
            double* out = psi + static_cast<std::size_t>(o) * nzs;
            for (int m = 0; m < count; ++m) {
                const double factor = d[o * count + m];
                // A monomial that has no weight in this column is skipped; this matters for pure
                // shells.
                if (factor == 0.0)
                    continue;
                const double* row = rows + static_cast<std::size_t>(m) * nzs;
                for (int k = k0; k < k1; ++k)
                    out[k] += factor * row[k];
            }
        }
    }

    const std::size_t offset = (static_cast<std::size_t>(i) * static_cast<std::size_t>(layout.ny) +
                                static_cast<std::size_t>(j)) *
                               nzs;
    // With no weights, each column's row is cast to float into its own output grid.
    if (plan.weights.empty()) {
        for (int o = 0; o < plan.columns; ++o) {
            const double* in = psi + static_cast<std::size_t>(o) * nzs;
            float* out = outputs[static_cast<std::size_t>(o)] + offset;
            for (int k = 0; k < nz; ++k)
                out[k] = static_cast<float>(in[k]);
        }
        return;
    }
    // The radial buffer is not used past this point in the row, so it is reused to sum w_o psi_o^2
    // in double before the cast to float. For example, weight 2 and psi 0.1 give 0.02.
    double* sum = scratch.radial.data(); // free again
    std::fill(sum, sum + nz, 0.0);
    for (int o = 0; o < plan.columns; ++o) {
        const double w = plan.weights[static_cast<std::size_t>(o)];
        const double* in = psi + static_cast<std::size_t>(o) * nzs;
        for (int k = 0; k < nz; ++k)
            sum[k] += w * in[k] * in[k];
    }
    float* out = outputs[0] + offset;
    for (int k = 0; k < nz; ++k)
        out[k] = static_cast<float>(sum[k]);
}

// An empty string means the set can be evaluated on this basis.
std::string coefficientError(const Orbitals& orbitals, const OrbitalSet& set) {
    if (!set.hasCoefficients())
        return "the file gives no orbital coefficients";
    if (set.coefficients.rows() != orbitals.basis.functionCount)
        return "the orbital coefficients do not match the basis";
    return "";
}

// The coefficient columns and weights of a density: occupied orbitals of every set, beta
// ones counted negative for the spin density.
void densityColumns(const Orbitals& orbitals, bool spin, Eigen::MatrixXd& columns,
                    std::vector<double>& weights) {
    std::vector<std::pair<const OrbitalSet*, int>> picked;
    for (const OrbitalSet& set : orbitals.sets) {
        if (!coefficientError(orbitals, set).empty())
            continue;
        const double sign = spin && set.spin == Spin::beta ? -1.0 : 1.0;
        const int n = std::min(static_cast<int>(set.occupations.size()),
                               static_cast<int>(set.coefficients.cols()));
        for (int o = 0; o < n; ++o) {
            const double occupation = set.occupations[static_cast<std::size_t>(o)];
            if (occupation == 0.0 || !std::isfinite(occupation))
                continue;
            picked.emplace_back(&set, o);
            weights.push_back(sign * occupation);
        }
    }
    columns.resize(orbitals.basis.functionCount, static_cast<Eigen::Index>(picked.size()));
    for (std::size_t c = 0; c < picked.size(); ++c)
        columns.col(static_cast<Eigen::Index>(c)) =
            picked[c].first->coefficients.col(picked[c].second);
}

// Fills the outputs (each shape.pointCount() floats) row by row on the worker threads.
Status outOfMemory(std::string* error) {
    if (error)
        *error = "not enough memory to compute the grid";
    return Status::failed;
}

// The nx * ny rows are handed out one at a time through an atomic counter. Each thread has its own
// Scratch, and each row writes its own range of the outputs, so the threads share no writable data
// besides the atomics. The calling thread also works, and it alone reports progress.
Status run(const Plan& plan, const ScalarGrid& shape, const std::vector<float*>& outputs,
           const Control& control, std::string* error) {
    // The tables of a long axis can be larger than the grid: they may fail as it can.
    Layout layout;
    try {
        layout = makeLayout(shape, plan);
    } catch (const std::bad_alloc&) {
        return outOfMemory(error);
    }
    // The product is taken in long long, so that nx * ny cannot overflow int.
    const long long rowCount = static_cast<long long>(layout.nx) * layout.ny;
    // An empty grid finishes at once, with no progress call and its outputs untouched.
    if (rowCount <= 0 || layout.nz <= 0)
        return Status::done;
    const int rows =
        static_cast<int>(std::min<long long>(rowCount, std::numeric_limits<int>::max()));
    std::atomic<int> next{0}, finished{0};
    std::atomic<bool> stop{false}, memoryShort{false};

    auto work = [&](bool reporting) {
        try {
            Scratch scratch(plan, layout.nz);
            double reported = 0.0;
            for (;;) {
                // A stop set by any thread, or a cancel, is seen by every thread before it takes
                // its next row.
                if (stop.load(std::memory_order_relaxed) ||
                    (control.cancel && control.cancel->load(std::memory_order_relaxed))) {
                    stop = true;
                    return;
                }
                const int row = next.fetch_add(1, std::memory_order_relaxed);
                if (row >= rows)
                    return;
                // The row number splits as i = row / ny and j = row % ny: with ny = 50, row 123
                // gives i = 2 and j = 23.
                evaluateRow(plan, layout, control.screening, row / layout.ny, row % layout.ny,
                            scratch, outputs);
                const int done = finished.fetch_add(1, std::memory_order_relaxed) + 1;
                if (reporting && control.progress) {
                    const double fraction = static_cast<double>(done) / rows;
                    // `done` counts rows from all threads, so the reporter sees jumps. It reports
                    // each step of at least 0.01. The final 1.0 waits until after the join.
                    if (fraction - reported >= 0.01 && done < rows) {
                        reported = fraction;
                        control.progress(fraction);
                    }
                }
            }
        } catch (const std::bad_alloc&) {
            memoryShort = true;
            stop = true;
        }
    };

    // hardware_concurrency may be 0; the clamp then makes it one thread. There are never more than
    // 64 threads, nor more threads than rows.
    int threads = control.threads > 0 ? control.threads
                                      : static_cast<int>(std::thread::hardware_concurrency());
    threads = std::clamp(threads, 1, std::min(rows, 64));
    std::vector<std::thread> helpers;
    // If a thread cannot be created, no more are tried; the running threads share all rows.
    for (int t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back(work, false);
        } catch (const std::exception&) {
            break; // fewer threads: the rest of the rows fall to those that run
        }
    }
    work(true);
    for (std::thread& t : helpers)
        t.join();
    // A memory failure is checked before cancellation, because it also stops the run early.
    if (memoryShort)
        return outOfMemory(error);
    if (finished.load() < rows)
        return Status::cancelled;
    if (control.progress)
        control.progress(1.0);
    return Status::done;
}

// The buffer is reallocated only when its size differs from the point count. A kept buffer holds
// old values until the caller overwrites them.
bool reserveValues(ScalarGrid& grid, std::string* error) {
    try {
        if (grid.values.size() != grid.pointCount()) {
            grid.values.clear();
            reserveLarge(grid.values, grid.pointCount());
            grid.values.resize(grid.pointCount());
        }
        return true;
    } catch (const std::exception&) {
        if (error)
            *error = "not enough memory for a grid of " + Grids::sizeText(grid.bytes());
        return false;
    }
}

// This checks the grid against Grids::maxBytes before any buffer is allocated.
bool tooLarge(const ScalarGrid& shape, std::string* error) {
    if (shape.bytes() <= Grids::maxBytes)
        return false;
    if (error)
        *error = Grids::tooLargeText(shape.bytes());
    return true;
}

// A column of zeros is an orbital the file left out of the window of orbitals it printed.
bool printed(const OrbitalSet& set, Eigen::Index orbital) {
    return (set.coefficients.col(orbital).array() != 0.0).any();
}

} // namespace

// For an orbital, this checks the set, its coefficients, the index and that the column was
// printed. For a density, it needs at least one usable set, both spins for the spin density, every
// occupied orbital printed, and at least one occupied orbital. An empty string means the field can
// be filled.
std::string fieldError(const Orbitals& orbitals, const GridField& field) {
    if (field.kind == GridField::Kind::orbital) {
        if (field.set < 0 || field.set >= static_cast<int>(orbitals.sets.size()))
            return "the file has no such set of orbitals";
        const OrbitalSet& set = orbitals.sets[static_cast<std::size_t>(field.set)];
        std::string why = coefficientError(orbitals, set);
        if (!why.empty())
            return why;
        if (field.orbital < 0 || field.orbital >= set.coefficients.cols())
            return "there is no orbital " + std::to_string(field.orbital + 1) + " (the file has " +
                   std::to_string(set.coefficients.cols()) + ")";
        if (!printed(set, field.orbital))
            return "orbital " + std::to_string(field.orbital + 1) +
                   " is not among the orbitals the file printed";
        return "";
    }
    // When no set is usable, the message is the one from the last set that failed.
    bool alpha = false, beta = false, any = false;
    std::string why = "the file gives no orbital coefficients";
    for (const OrbitalSet& set : orbitals.sets) {
        const std::string error = coefficientError(orbitals, set);
        if (!error.empty()) {
            why = error;
            continue;
        }
        any = true;
        alpha = alpha || set.spin == Spin::alpha;
        beta = beta || set.spin == Spin::beta;
    }
    if (!any)
        return why;
    if (field.kind == GridField::Kind::spinDensity && !(alpha && beta))
        return "the orbitals are not spin-unrestricted: there is no spin density";
    for (const OrbitalSet& set : orbitals.sets) {
        if (!coefficientError(orbitals, set).empty())
            continue;
        const auto n = std::min<Eigen::Index>(static_cast<Eigen::Index>(set.occupations.size()),
                                              set.coefficients.cols());
        for (Eigen::Index o = 0; o < n; ++o)
            if (set.occupations[static_cast<std::size_t>(o)] != 0.0 && !printed(set, o))
                return "the file printed only some of the occupied orbitals: there is no " +
                       fieldName(orbitals, field);
    }
    Eigen::MatrixXd columns;
    std::vector<double> weights;
    // The columns are built only to learn whether any orbital is occupied.
    densityColumns(orbitals, false, columns, weights);
    if (weights.empty())
        return "no orbital is occupied";
    return "";
}

// Orbitals are shown numbered from 1. For a set that is not restricted, spinText of its spin and a
// blank come first.
std::string fieldName(const Orbitals& orbitals, const GridField& field) {
    switch (field.kind) {
    case GridField::Kind::density:
        return "density";
    case GridField::Kind::spinDensity:
        return "spin density";
    case GridField::Kind::orbital:
        break;
    }
    std::string name = "orbital " + std::to_string(field.orbital + 1);
    if (field.set >= 0 && field.set < static_cast<int>(orbitals.sets.size()) &&
        orbitals.sets[static_cast<std::size_t>(field.set)].spin != Spin::restricted)
        name = spinText(orbitals.sets[static_cast<std::size_t>(field.set)].spin) + (" " + name);
    return name;
}

// An orbital goes through fillOrbitals, with `grid` serving as the shape; the result is moved in
// only after that call returns. A density grid is zeroed before the run, so rows that a cancelled
// run never reached read 0.
Status fill(const Orbitals& orbitals, const GridField& field, ScalarGrid& grid,
            const Control& control, std::string* error) {
    if (field.kind == GridField::Kind::orbital) {
        std::vector<ScalarGrid> grids;
        const Status status =
            fillOrbitals(orbitals, field.set, {field.orbital}, grid, grids, control, error);
        if (!grids.empty())
            grid = std::move(grids[0]);
        return status;
    }
    const std::string why = fieldError(orbitals, field);
    if (!why.empty()) {
        if (error)
            *error = why;
        return Status::failed;
    }
    if (tooLarge(grid, error))
        return Status::failed;
    Eigen::MatrixXd columns;
    std::vector<double> weights;
    Plan plan;
    try {
        densityColumns(orbitals, field.kind == GridField::Kind::spinDensity, columns, weights);
        plan = makePlan(orbitals.basis, columns, std::move(weights));
    } catch (const std::bad_alloc&) {
        return outOfMemory(error);
    }
    grid.name = fieldName(orbitals, field);
    grid.orbitalNumber = 0;
    if (!reserveValues(grid, error))
        return Status::failed;
    std::fill(grid.values.begin(), grid.values.end(), 0.0f);
    return run(plan, grid, {grid.values.data()}, control, error);
}

// Every index is checked before anything is allocated. Each grid copies the shape's origin, axes
// and counts. The output pointers are taken once all grids sit in `grids`, which was reserved, so
// they stay valid for the run. On a reserve or plan failure the grids are cleared; after a
// cancelled run they are kept, partly filled.
Status fillOrbitals(const Orbitals& orbitals, int set, const std::vector<int>& orbitalIndices,
                    const ScalarGrid& shape, std::vector<ScalarGrid>& grids, const Control& control,
                    std::string* error) {
    grids.clear();
    for (int orbital : orbitalIndices) {
        const std::string why = fieldError(orbitals, {GridField::Kind::orbital, set, orbital});
        if (!why.empty()) {
            if (error)
                *error = why;
            return Status::failed;
        }
    }
    if (tooLarge(shape, error))
        return Status::failed;
    const OrbitalSet& orbitalSet = orbitals.sets[static_cast<std::size_t>(set)];
    Eigen::MatrixXd columns(orbitals.basis.functionCount,
                            static_cast<Eigen::Index>(orbitalIndices.size()));
    std::vector<float*> outputs;
    grids.reserve(orbitalIndices.size());
    for (std::size_t m = 0; m < orbitalIndices.size(); ++m) {
        columns.col(static_cast<Eigen::Index>(m)) = orbitalSet.coefficients.col(orbitalIndices[m]);
        ScalarGrid grid;
        grid.origin = shape.origin;
        grid.axes = shape.axes;
        grid.counts = shape.counts;
        const GridField field{GridField::Kind::orbital, set, orbitalIndices[m]};
        grid.name = fieldName(orbitals, field);
        grid.orbitalNumber = orbitalIndices[m] + 1;
        if (!reserveValues(grid, error)) {
            grids.clear();
            return Status::failed;
        }
        std::fill(grid.values.begin(), grid.values.end(), 0.0f);
        grids.push_back(std::move(grid));
    }
    for (ScalarGrid& grid : grids)
        outputs.push_back(grid.values.data());
    Plan plan;
    try {
        plan = makePlan(orbitals.basis, columns, {});
    } catch (const std::bad_alloc&) {
        grids.clear();
        return outOfMemory(error);
    }
    return run(plan, shape, outputs, control, error);
}

// The result is NaN when fieldError rejects the field. Otherwise the basis is evaluated at one
// point, with no screening and in double precision. An orbital is its coefficient column dotted
// with the basis values; a density is sum_o w_o (C^T phi)_o^2, the same sum the grid path takes.
double valueAt(const Orbitals& orbitals, const GridField& field,
               const std::array<double, 3>& pointBohr) {
    if (!fieldError(orbitals, field).empty())
        return std::numeric_limits<double>::quiet_NaN();
    std::vector<double> values;
    basisFunctionValues(orbitals.basis, pointBohr, values);
    const Eigen::Map<const Eigen::VectorXd> phi(values.data(),
                                                static_cast<Eigen::Index>(values.size()));
    if (field.kind == GridField::Kind::orbital)
        return orbitals.sets[static_cast<std::size_t>(field.set)]
            .coefficients.col(field.orbital)
            .dot(phi);
    Eigen::MatrixXd columns;
    std::vector<double> weights;
    densityColumns(orbitals, field.kind == GridField::Kind::spinDensity, columns, weights);
    const Eigen::VectorXd psi = columns.transpose() * phi;
    double sum = 0.0;
    for (Eigen::Index o = 0; o < psi.size(); ++o)
        sum += weights[static_cast<std::size_t>(o)] * psi(o) * psi(o);
    return sum;
}

} // namespace OrbitalGrids
