// Moving the elements of an array of doubles by a number of places, as the rolling histories of
// the live statistics need it. Works in place and allocates nothing.
#pragma once

#include <span>

namespace vantorel::support {

// Moves every element `places` positions toward the end (places > 0) or toward the start
// (places < 0). Elements moved past either end are lost; the places left behind hold 0.0.
void Shift(std::span<double> values, int places);

}  // namespace vantorel::support
