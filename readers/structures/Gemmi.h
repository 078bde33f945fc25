// gemmi's headers as this program builds them: gemmi prints its numbers through the C library,
// since the distribution's package ships without the formatting library gemmi bundles.
#pragma once

#ifndef USE_STD_SNPRINTF
#define USE_STD_SNPRINTF
#endif
#include <gemmi/model.hpp>
