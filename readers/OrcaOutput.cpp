// Output files of ORCA: its table of markers and the handlers of its blocks.
#include <array>

#include "readers/OutputBlocks.h"

namespace output {
namespace {

// "                         Program Version 5.0.0 -  RELEASE  -"
void readOrcaVersion(OutputScan& scan) {
    storeProgramVersion(scan, "Program Version");
}

// clang-format off
constexpr std::array<Marker, 1> markers{{
    {"Program Version", readOrcaVersion},
}};
// clang-format on
static_assert(markers.size() <= 64, "marker sets are kept in one 64-bit mask");

} // namespace

MarkerTable orcaMarkers() {
    return {markers.data(), markers.size()};
}

} // namespace output
