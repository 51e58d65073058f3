#pragma once
// Reading numbers out of theme documents. Theme authors write decimal numbers ("2.9", "-1")
// and hexadecimal ones after "&h" ("&h10"); colours are "&cRRGGBB" or "R,G,B". Thread-safe
// (no state).
#include <QColor>
#include <QString>

namespace StyleVal {

// The number the text begins with: the program's decimal reader (leading blanks, sign, digits,
// fraction, exponent), or, after leading blanks, "&h" in any case followed by hexadecimal
// digits up to the first other character (no digit gives 0). Text that starts like neither
// reads as 0.
double Val(const QString& text);

// An opaque colour from "&c" (any case) and three hexadecimal pairs at positions 2-3, 4-5 and
// 6-7; characters after position 7 are ignored and a pair that is no hexadecimal number reads
// as 0. A text shorter than 8 characters throws OutOfBoundsException. The caller has checked
// the "&c" prefix.
QColor ColorFromHexText(const QString& text);

// True when text starts with "&c" in any case.
bool HasColorPrefix(const QString& text);

// An opaque colour from "R,G,B": each field read by Val and cut toward zero, a missing field
// 0, each clamped to 0-255.
QColor ColorFromFields(const QString& text);

}  // namespace StyleVal
