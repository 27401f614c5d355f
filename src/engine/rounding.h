#pragma once

namespace korvane {

// The one rounding rule of the system: the shortest decimal text of `value` (the fewest
// significant digits that read back to the same double) is rounded half away from zero to
// `decimals` places. So 1.005 gives 1.01 and 2.675 gives 2.68, although their binary values lie
// just below the tie. Not-a-number and the infinities come back unchanged; a result of zero is
// always positive zero. `decimals` must be 0 or more; a negative count is taken as 0.
double roundHalfUp(double value, int decimals);

namespace detail {
// The rule worked digit by digit on the shortest text. roundHalfUp takes a shortcut where it
// provably gives the same double; this is the reference that the shortcut is tested against.
double roundHalfUpByText(double value, int decimals);
} // namespace detail

} // namespace korvane
