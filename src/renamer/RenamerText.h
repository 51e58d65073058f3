#pragma once
// Text helpers of the rename-script language. Every position, length and count of the language
// counts Unicode code points, so a character outside the Basic Multilingual Plane counts once:
// the language works on UCS-4 texts inside and on QString at its interfaces. Matching that
// "ignores letter case" uses simple case folding, one code point to one, so positions found in
// a folded text are positions in the original. Stateless; any thread.
//
// File names are bytes: a name's text keeps each byte outside UTF-8 as an unpaired surrogate
// (FileNameText); the language carries it like any character, so what a script keeps of a name
// goes back to the same bytes.
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace RenamerText {

// Unpaired surrogates are kept as code points of their own.
std::u32string ToUcs4(const QString& text);
QString FromUcs4(std::u32string_view text);

// Each code point replaced by its simple case folding.
std::u32string Folded(std::u32string_view text);
bool EqualsIgnoringCase(std::u32string_view a, std::u32string_view b);

// Where the needle occurs in the text, left to right and not overlapping, both compared
// folded. Nothing for an empty needle.
std::vector<size_t> FindAllIgnoringCase(std::u32string_view text, std::u32string_view needle);

// Every occurrence of the needle (found ignoring case) replaced by the replacement; true when
// there was one.
bool ReplaceAllIgnoringCase(std::u32string& text, std::u32string_view needle,
                            std::u32string_view replacement);

// The whole number a text starts with (leading blanks, sign, digits; the fraction dropped);
// 0 when it starts with none; saturated at the 64-bit limits.
int64_t LeadingNumber(const QString& text);

bool IsAsciiDigit(char32_t c);

// a + b without overflow (saturated at the 64-bit limits).
int64_t SaturatingAdd(int64_t a, int64_t b);

}  // namespace RenamerText
