#pragma once
// Locale-independent number formatting and parsing, used wherever a number is shown or read
// from text. Thread-safe (no state).
#include <QString>
#include <cstdint>

namespace Numbers {

// Formats with a pattern of "#", "0", "," and "." and an optional leading "+":
//  - "0" is always a digit, "#" a digit only where it is significant (so a zero integer part
//    under "#" shows nothing: 0.25 in "###.#" is ".3"); "#" decimals drop trailing zeros and a
//    "." left without decimals goes too;
//  - "," in the integer part groups the digits by three;
//  - "." is always the decimal sign; halves are rounded away from zero;
//  - a leading "+" shows "+" on positive values; negative values get "-".
// A result that would hold no digit at all shows "0".
QString Format(double value, const QString& pattern);

// Reads a number: leading blanks, a sign, digits, a fraction and an exponent; whatever follows
// is ignored; text that does not start like a number gives 0.
double Val(const QString& text);

// Double to integer as the program casts everywhere: truncates toward zero, saturates at the
// limits, and NaN gives 0.
int64_t ToInt64(double value);
int32_t ToInt32(double value);

}  // namespace Numbers
