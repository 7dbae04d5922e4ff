#pragma once

#include <QString>
#include <QVariantMap>
#include <optional>

namespace lintbrook {

// Reads the property list at `path`, XML or binary, whose top level is a dictionary. Strings
// become QString, integers qulonglong, reals double, booleans bool, arrays QVariantList,
// dictionaries QVariantMap and data QByteArray; dates are left out. Returns nullopt when the file
// cannot be read, does not parse or is not a dictionary.
[[nodiscard]] std::optional<QVariantMap> readPropertyList(const QString& path);

// The same, for bytes already in memory.
[[nodiscard]] std::optional<QVariantMap> parsePropertyList(const QByteArray& bytes);

} // namespace lintbrook
