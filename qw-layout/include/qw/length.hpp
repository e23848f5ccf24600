#pragma once
// Lengths of the typesetting and the integer arithmetic shared by everything that measures them.
#include <concepts>
#include <cstdint>
#include <limits>

namespace qw {

// Thousandths of a point: 72000 is one inch.
using Length = std::int64_t;

// Division rounding toward minus infinity (C++ `/` truncates toward zero). `b` must not be 0.
constexpr std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Float to integer: truncates toward zero, saturates at the integer's range and maps NaN to 0,
// where a plain cast would be undefined.
template <std::integral I, std::floating_point F>
constexpr I saturating_cast(F value) {
    if (value != value) return 0;
    // The bounds as floats: max() may round up to 2^N, so compare with >=.
    constexpr F lo = static_cast<F>(std::numeric_limits<I>::min());
    constexpr F hi = static_cast<F>(std::numeric_limits<I>::max());
    if (value <= lo) return std::numeric_limits<I>::min();
    if (value >= hi) return std::numeric_limits<I>::max();
    return static_cast<I>(value);
}

// Unsigned subtraction that stops at 0.
template <std::unsigned_integral U>
constexpr U saturating_sub(U a, U b) {
    return a > b ? static_cast<U>(a - b) : U{0};
}

}  // namespace qw
