// Numbers an output file prints beside the geometry: the SCF energy, the convergence table of
// an optimisation, scan points, "QRN_Graph" data lines and atomic charges.
#include <algorithm>

#include "readers/outputs/OutputBlocks.h"

namespace output {
namespace {

// Charge tables: rows from the line after `headerLines`, up to a blank line, `endText` or the
// first line that is not an atom row (one that does not start with an atom number: Gaussian 09
// follows its sum line at once with the next table); the field `chargeField` of row i is the
// charge of atom i. Rows with fewer than `fieldsInRow` fields hold no charge and are passed
// over. The whole table is handed over
// at its end, so that a table with fewer rows than the molecule (a fragment's) is known as
// such. Some tables carry a second kind in `otherField`.
void readChargeRows(OutputScan& scan, int headerLines, std::size_t fieldsInRow,
                    std::size_t chargeField, std::string_view endText = {},
                    std::size_t otherField = 0, std::string_view otherKind = {}) {
    scan.skip(headerLines, tableLineLimit);
    std::vector<double> charges, others;
    // One value an atom: the table is kept, and grown value by value it took five allocations.
    charges.reserve(scan.molecule.atoms.size());
    if (!otherKind.empty())
        others.reserve(scan.molecule.atoms.size());
    while (scan.next(tableLineLimit) && !scan.blank() &&
           (endText.empty() || !contains(scan.line(), endText))) {
        const text::Fields f(scan.line());
        if (!isInteger(f[0]))
            break;
        if (f.size() < fieldsInRow)
            continue;
        charges.push_back(realField(f[chargeField]));
        if (!otherKind.empty())
            others.push_back(realField(f[otherField]));
    }
    scan.noteChargeTable("mulliken", std::move(charges));
    if (!otherKind.empty())
        scan.noteChargeTable(otherKind, std::move(others));
}

} // namespace

//  Fragment guess: doing MCBS calculation for fragment   1
//  Counterpoise: doing DCBS calculation for fragment   1 NewBq=T
void readFragmentCalculation(OutputScan& scan) {
    scan.noteFragmentCalculation(contains(scan.line(), "Counterpoise:"));
}

//  SCF Done:  E(RHF) =  -224.889304570     A.U. after   13 cycles
void readScfEnergy(OutputScan& scan) {
    if (scan.fragmentScf())
        return;
    const std::string_view line = scan.line();
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return;
    const text::Fields f(line.substr(equals));
    if (text::parseInto(scan.molecule.lastEnergy, f[1], text::parseDouble)) {
        scan.noteEnergy(scan.molecule.lastEnergy, EnergyUnit::hartree);
        noteFinalEnergy(scan, scan.molecule.lastEnergy, EnergyUnit::hartree, "SCF Done");
        noteScfMethod(scan, line.substr(0, equals));
    }
}

//          Item               Value     Threshold  Converged?
//  Maximum Force            0.000232     0.000450     YES
//  RMS     Force            0.000058     0.000300     YES
//  Maximum Displacement     0.000489     0.001800     NO
//  RMS     Displacement     0.000139     0.001200     YES
// The frame before the table keeps each line as printed: the name, value, threshold and
// whether it says YES.
void readConvergence(OutputScan& scan) {
    std::vector<ConvergenceCriterion> criteria;
    criteria.reserve(scan.molecule.convergenceFlags.size());
    for (int& flag : scan.molecule.convergenceFlags) {
        scan.next(tableLineLimit);
        flag = contains(scan.line(), "YES") ? 1 : 0;
        if (auto criterion = convergenceCriterion(scan, scan.line()))
            criteria.push_back(std::move(*criterion));
    }
    scan.noteConvergence(std::move(criteria));
}

//  ! R6    R(3,8)                  1.5             -DE/DX =    0.0                 !
// Each value of the scanned coordinate is kept once, with the SCF energy current when it
// first appears; values past the last free entry are dropped.
void readScanPoint(OutputScan& scan) {
    Molecule& m = scan.molecule;
    if (m.lastEnergy == 0.0)
        return;
    const text::Fields f(scan.line());
    text::parseInto(m.lastScanValue, f[3], text::parseDouble);
    const auto used = m.scanPoints.begin() + m.scanPointCount;
    const bool known = std::any_of(m.scanPoints.begin(), used,
                                   [&](const ScanPoint& p) { return p.value == m.lastScanValue; });
    if (known || m.scanPointCount >= Molecule::maxScanPoints)
        return;
    *used = ScanPoint{m.lastScanValue, m.lastEnergy};
    ++m.scanPointCount;
}

//  QRN_Graph  v1 v2 ... v17
// Places without a number keep what they held; rows past the last free one are dropped.
void readGraphRow(OutputScan& scan) {
    Molecule& m = scan.molecule;
    if (m.graphRowCount >= Molecule::maxGraphRows)
        return;
    const text::Fields f(scan.line());
    auto& row = m.graphRows[static_cast<std::size_t>(m.graphRowCount)];
    for (std::size_t j = 0; j < 17; ++j)
        text::parseInto(row[j], f[j + 1], text::parseDouble);
    ++m.graphRowCount;
}

//           TOTAL MULLIKEN AND LOWDIN ATOMIC POPULATIONS
//        ATOM         MULL.POP.    CHARGE          LOW.POP.     CHARGE
//     1 O             8.330538   -0.330538         8.231557   -0.231557
//  (blank line)
// Some versions put a population-only row (no charge columns) before each charge row.
void readMullikenCharges(OutputScan& scan) {
    readChargeRows(scan, 1, 6, 3, {}, 5, "loewdin");
}

//  MOPAC CHARGES
//  (two heading lines)
//     1  O   -0.6177   6.6177
//  (blank line)
void readMopacCharges(OutputScan& scan) {
    readChargeRows(scan, 2, 0, 2);
}

//  Total atomic charges:         (also "Mulliken charges:", "Mulliken atomic charges:", and
//               1               "Mulliken charges and spin densities:" with a second column)
//   1  N   -0.418390
//  Sum of Mulliken charges=   0.00000   (Gaussian 09: "Sum of Mulliken atomic charges =")
void readTotalAtomicCharges(OutputScan& scan) {
    readChargeRows(scan, 1, 0, 2, "Sum of Mulliken");
}

//               NET ATOMIC CHARGES AND DIPOLE CONTRIBUTIONS
//  (blank line)
//   ATOM NO.   TYPE          CHARGE      No. of ELECS.   s-Pop       p-Pop
//     1          O          -0.648660        6.6487     1.81402     4.83464
//     2          H           0.324465        0.6755     0.67554
//  DIPOLE           X         Y         Z       TOTAL
// The rows end at the first line that does not start with an atom number: the dipole table
// follows without a blank line.
void readMopacNetCharges(OutputScan& scan) {
    bool haveRow = false;
    for (int k = 0; k < 3 && !haveRow && scan.next(tableLineLimit); ++k)
        haveRow = isInteger(text::Fields(scan.line())[0]);
    std::vector<double> charges;
    while (haveRow) {
        const text::Fields f(scan.line());
        charges.push_back(realField(f[2]));
        haveRow = scan.next(tableLineLimit) && isInteger(text::Fields(scan.line())[0]);
    }
    scan.noteChargeTable("mulliken", std::move(charges));
}

} // namespace output
