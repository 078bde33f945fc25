// The current molecule seen from test files that include the toolkit's X11 header, whose
// `Atom` type clashes with the document's.
#pragma once

#include <cstddef>

std::size_t currentAtomCount();
