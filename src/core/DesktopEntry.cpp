#include "core/DesktopEntry.h"

namespace lintbrook {

std::optional<DesktopEntry> DesktopEntry::read(const QString&) {
    return std::nullopt;
}

std::optional<DesktopEntry> DesktopEntry::parse(const QByteArray&) {
    return std::nullopt;
}

QString DesktopEntry::value(const QString& key) const {
    return m_values.value(key);
}

bool DesktopEntry::isTrue(const QString& key) const {
    const QString text = value(key);
    return text == QLatin1String("true") || text == QLatin1String("1");
}

QStringList splitExec(const QString&) {
    return {};
}

QString execProgram(const QString&, QString*) {
    return {};
}

} // namespace lintbrook
