// Output files of Psi4: its table of markers and the handlers of its blocks.
#include <array>

#include "readers/OutputBlocks.h"

namespace output {
namespace {

// "          Psi4: An Open-Source Ab Initio Electronic Structure Package"
// "                               Psi4 1.3.1 release"
void readPsi4Version(OutputScan& scan) {
    if (scan.next(scanLineLimit))
        storeProgramVersion(scan, "Psi4");
}

// clang-format off
constexpr std::array<Marker, 1> markers{{
    {"Psi4: An Open-Source Ab Initio", readPsi4Version},
}};
// clang-format on
static_assert(markers.size() <= 64, "marker sets are kept in one 64-bit mask");

} // namespace

MarkerTable psi4Markers() {
    return {markers.data(), markers.size()};
}

} // namespace output
