// Output files of NWChem: its table of markers and the handlers of its blocks.
#include <array>

#include "readers/OutputBlocks.h"

namespace output {
namespace {

// "             Northwest Computational Chemistry Package (NWChem) 7.0.0"
void readNwchemVersion(OutputScan& scan) {
    storeProgramVersion(scan, "(NWChem)");
}

// clang-format off
constexpr std::array<Marker, 1> markers{{
    {"Computational Chemistry Package (NWChem)", readNwchemVersion},
}};
// clang-format on
static_assert(markers.size() <= 64, "marker sets are kept in one 64-bit mask");

} // namespace

MarkerTable nwchemMarkers() {
    return {markers.data(), markers.size()};
}

} // namespace output
