// Numbers written as printf's "%.Nf" writes them (the exact binary value rounded half to even at
// N decimals, a minus sign for every negative value, -0 included), without printf: the
// writers of large text files format millions of numbers and this costs a tenth of it.
#pragma once

// The longest text written: the 309 digits of the largest double, sign, point and 9 decimals.
inline constexpr int kFixedDecimalsMaxLength = 330;

// Writes v with `decimals` (0 to 9) digits after the point at out, which has room for
// kFixedDecimalsMaxLength characters, and returns the end. Values too large for the exact
// integer path (|v| 10^decimals of 10^18 or more), infinities and NaNs go through
// std::to_chars, which writes the same characters.
char* write_fixed_decimals(char* out, double v, int decimals);
