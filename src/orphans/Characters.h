#pragma once

#include <QString>

namespace lintbrook::characters {

// "Characters" as a user sees them: grapheme clusters, so "é" written as e + combining accent or
// a flag made of two regional indicators counts once.

// The number of grapheme clusters in `text`.
[[nodiscard]] int count(const QString& text);

// `text` without its last `n` grapheme clusters ("" when it has no more than `n`).
[[nodiscard]] QString droppingLast(const QString& text, int n);

// Whether the first grapheme cluster of `text` is one code point with the Unicode Uppercase
// property (Lu, or Other_Uppercase such as the squared capitals U+1F130…). False for "".
[[nodiscard]] bool startsWithUppercase(const QString& text);

} // namespace lintbrook::characters
