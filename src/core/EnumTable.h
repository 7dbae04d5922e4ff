#pragma once

#include <QString>
#include <array>
#include <cstddef>
#include <optional>

namespace lintbrook {

// The enumerations that carry display texts, symbols and colours (a rating, a threat level, a
// tab) describe each case in one row of a constant table, listed in declaration order. Each row
// has at least `value` (the case) and `rawValue` (its display text, UTF-8).

// Whether row i describes case i, for a static_assert beside the table.
template <class Row, std::size_t N> constexpr bool inDeclarationOrder(const std::array<Row, N>& rows) {
    for (std::size_t i = 0; i < N; ++i)
        if (static_cast<std::size_t>(rows[i].value) != i)
            return false;
    return true;
}

template <class Row, std::size_t N, class Enum>
constexpr const Row& rowOf(const std::array<Row, N>& rows, Enum value) {
    return rows[static_cast<std::size_t>(value)];
}

// The case whose raw value is exactly `text` (case-sensitive); nullopt for any other text.
template <class Row, std::size_t N>
std::optional<decltype(Row::value)> fromRawValue(const std::array<Row, N>& rows, const QString& text) {
    for (const Row& row : rows)
        if (text == QString::fromUtf8(row.rawValue))
            return row.value;
    return std::nullopt;
}

} // namespace lintbrook
