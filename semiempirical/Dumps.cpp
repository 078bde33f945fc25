// Diagnostic dumps: basis-sized matrices to the debug file (one open per dump), bond indices,
// gradients and Hessians to standard output.
#include <algorithm>
#include <cstdio>

#include "semiempirical/HuckelCalculator.h"
#include "semiempirical/Mindo3Calculator.h"
#include "semiempirical/Parameters.h"

namespace {

// Formats into a 64-byte stack buffer first. snprintf returns the length the whole text needs, so
// when that is 64 or more the text is formatted a second time into a string of exactly that length
// plus the terminator, and the terminator is then dropped. A negative result appends nothing.
// Example: "%11.6lf" of 1.5 gives "   1.500000", 11 characters, taken straight from the buffer.
template <typename... Args>
void appendFormatted(std::string& out, const char* format, Args... args) {
    char buffer[64];
    const int written = std::snprintf(buffer, sizeof buffer, format, args...);
    if (written < 0)
        return;
    if (static_cast<std::size_t>(written) < sizeof buffer) {
        out.append(buffer, static_cast<std::size_t>(written));
        return;
    }
    std::string large(static_cast<std::size_t>(written) + 1, '\0');
    std::snprintf(large.data(), large.size(), format, args...);
    large.pop_back();
    out += large;
}

} // namespace

// The file is opened and closed on each call, so each dump stands on its own in the file. With
// truncate the file starts afresh ("w"); otherwise the text is appended. Nothing is written when
// the switch is off, the name is empty or the open fails.
void HuckelCalculator::WriteDebug(const std::string& text, bool truncate) const {
    if (!writeDebugFile || debugFileName.empty())
        return;
    std::FILE* file = std::fopen(debugFileName.c_str(), truncate ? "w" : "a");
    if (file == nullptr)
        return;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

// Two right-aligned 4-wide fields and a blank make 10 characters. With the blank that
// FormatDensity puts before each label, that matches the 11-wide number columns. `function` and
// its atom index are used without a bounds check.
std::string HuckelCalculator::BasisLabel(int function) const {
    const BasisFunction& f = basis[static_cast<std::size_t>(function)];
    std::string label;
    appendFormatted(label, "%4s %4s ",
                    atomSymbol(atoms[static_cast<std::size_t>(f.atom)].atomicNumber),
                    Semiempirical::orbitalLabel(f.type));
    return label;
}

// Both sizes are clamped to basisCount, so a larger matrix prints only its leading block. The
// reserve counts 11 characters per number and one newline per row: a 3x3 matrix reserves
// 3*(33+1)=102.
std::string HuckelCalculator::FormatMatrix(const Eigen::MatrixXd& matrix) const {
    const Eigen::Index rows = std::min<Eigen::Index>(basisCount, matrix.rows());
    const Eigen::Index cols = std::min<Eigen::Index>(basisCount, matrix.cols());
    std::string out;
    out.reserve(static_cast<std::size_t>(rows * (cols * 11 + 1)));
    for (Eigen::Index i = 0; i < rows; ++i) {
        for (Eigen::Index j = 0; j < cols; ++j)
            appendFormatted(out, "%11.6lf", matrix(i, j));
        out += '\n';
    }
    return out;
}

// The first row holds the orbital energies, and each basis function then gets a row. A function
// past the orbital matrix's rows gets only its label.
std::string HuckelCalculator::FormatOrbitals() const {
    std::string out;
    appendFormatted(out, "%4s %4s ", " ", "E=");
    for (Eigen::Index k = 0; k < std::min<Eigen::Index>(basisCount, orbitalEnergies.size()); ++k)
        appendFormatted(out, "%11.6lf", orbitalEnergies(k));
    out += '\n';
    for (int i = 0; i < basisCount; ++i) {
        out += BasisLabel(i);
        if (i < orbitals.rows())
            for (Eigen::Index j = 0; j < std::min<Eigen::Index>(basisCount, orbitals.cols()); ++j)
                appendFormatted(out, "%11.6lf", orbitals(i, j));
        out += '\n';
    }
    return out;
}

// Only the lower triangle is printed. Each upper cell is 11 blanks, so the columns stay aligned.
// When the density is not basisCount square, zeros are printed, keeping the layout.
std::string HuckelCalculator::FormatDensity() const {
    std::string out;
    appendFormatted(out, "%4s %4s ", " ", " ");
    for (int i = 0; i < basisCount; ++i)
        out += " " + BasisLabel(i);
    out += '\n';
    const bool filled = density.rows() == basisCount && density.cols() == basisCount;
    for (int i = 0; i < basisCount; ++i) {
        out += BasisLabel(i);
        for (int j = 0; j < basisCount; ++j) {
            if (i < j)
                out += "           ";
            else
                appendFormatted(out, "%11.6lf", filled ? density(i, j) : 0.0);
        }
        out += '\n';
    }
    return out;
}

// Each column is 13 wide: " %8s%3u " is 1+8+3+1 characters, matching "%13.4lf". Atoms are numbered
// from 1. When bondOrders lacks atomCount rows, zeros are printed.
std::string HuckelCalculator::FormatBondOrders() const {
    std::string out;
    appendFormatted(out, " %11s ", " ");
    for (int a = 0; a < atomCount; ++a)
        appendFormatted(out, " %8s%3u ",
                        atomSymbol(atoms[static_cast<std::size_t>(a)].atomicNumber),
                        static_cast<unsigned>(a + 1));
    out += '\n';
    const bool filled = bondOrders.rows() == atomCount;
    for (int i = 0; i < atomCount; ++i) {
        appendFormatted(out, " %8s%3u ",
                        atomSymbol(atoms[static_cast<std::size_t>(i)].atomicNumber),
                        static_cast<unsigned>(i + 1));
        for (int j = 0; j < atomCount; ++j) {
            if (i < j)
                appendFormatted(out, " %11s ", " ");
            else
                appendFormatted(out, "%13.4lf", filled ? bondOrders(i, j) : 0.0);
        }
        out += '\n';
    }
    return out;
}

void HuckelCalculator::DumpMatrix(const Eigen::MatrixXd& matrix) const {
    WriteDebug(FormatMatrix(matrix));
}

void HuckelCalculator::DumpOrbitals() const {
    WriteDebug(FormatOrbitals());
}

void HuckelCalculator::DumpDensity() const {
    WriteDebug(FormatDensity());
}

void HuckelCalculator::PrintBondOrders() const {
    std::fputs(FormatBondOrders().c_str(), stdout);
}

// The steps of the Loewdin orthogonalisation: S, S^-1/2, the diagonal of S again, and the
// Hueckel orbitals before and after the transformation back to the atomic-orbital basis.
void HuckelCalculator::DumpOverlapAnalysis() {
    // The orbitals must exist before they are printed and transformed below.
    if (!huckelDone)
        RunHuckel();
    // Truncates the debug file so each analysis starts a fresh one; every later write appends.
    WriteDebug("ElecDen\n", true);
    const Eigen::MatrixXd s = OverlapMatrix();
    WriteDebug("S:\n" + FormatMatrix(s));
    // The eigen decomposition is skipped for an empty basis or a non-finite S.
    if (basisCount == 0 || !s.allFinite())
        return;
    Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(s);
    Eigen::VectorXd rootInverse = solver.eigenvalues();
    Eigen::VectorXd root = solver.eigenvalues();
    for (Eigen::Index k = 0; k < rootInverse.size(); ++k) {
        // Eigenvalues at or below 1e-8 get zero in both the root and the inverse root, so a
        // near-singular S gives no infinite entries.
        const bool regular = rootInverse(k) > 1e-8;
        root(k) = regular ? Power(root(k), 0.5) : 0.0;
        rootInverse(k) = regular ? Power(rootInverse(k), -0.5) : 0.0;
    }
    const Eigen::MatrixXd& v = solver.eigenvectors();
    // The eigenvectors are recombined with the scaled eigenvalues, giving a symmetric matrix of
    // the basis's size.
    const Eigen::MatrixXd x = v * rootInverse.asDiagonal() * v.transpose();
    WriteDebug("S=S^(-1/2):\n" + FormatMatrix(x));
    // The inverse of X is S^1/2; its square is S again, of which the diagonal is shown.
    const Eigen::MatrixXd xInverse = v * root.asDiagonal() * v.transpose();
    const Eigen::MatrixXd square = xInverse * xInverse;
    WriteDebug("S^(-2):\n" + FormatMatrix(Eigen::MatrixXd(square.diagonal().asDiagonal())));
    WriteDebug("Orbs:\n" + FormatOrbitals());
    // Overwrites the calculator's orbitals, so this dump changes state. The density is dumped
    // before and after FormDensity to show the effect.
    orbitals = x * orbitals;
    WriteDebug("Orbs':\n" + FormatOrbitals());
    WriteDebug("D:\n" + FormatDensity());
    FormDensity();
    WriteDebug("D':\n" + FormatDensity());
}

// Gives one row per gradient row and at most three columns, even if the matrix has more.
std::string Mindo3Calculator::FormatGradient(const Eigen::MatrixXd& gradient) {
    std::string out;
    appendFormatted(out, "%16s%16s%16s\n", "X", "Y", "Z");
    for (Eigen::Index a = 0; a < gradient.rows(); ++a) {
        for (Eigen::Index k = 0; k < std::min<Eigen::Index>(3, gradient.cols()); ++k)
            appendFormatted(out, "%16.8le", gradient(a, k));
        out += '\n';
    }
    return out;
}

// Prints the lower triangle only, with 13 blanks for each upper cell so the columns stay aligned.
std::string Mindo3Calculator::FormatHessian(const Eigen::MatrixXd& hessian) {
    std::string out;
    for (Eigen::Index i = 0; i < hessian.rows(); ++i) {
        for (Eigen::Index j = 0; j < hessian.cols(); ++j) {
            if (i < j)
                appendFormatted(out, "%13s", " ");
            else
                appendFormatted(out, "%13.9lf", hessian(i, j));
        }
        out += '\n';
    }
    return out;
}

void Mindo3Calculator::PrintGradient(const Eigen::MatrixXd& gradient) {
    std::fputs(FormatGradient(gradient).c_str(), stdout);
}

void Mindo3Calculator::PrintHessian(const Eigen::MatrixXd& hessian) {
    std::fputs(FormatHessian(hessian).c_str(), stdout);
}
