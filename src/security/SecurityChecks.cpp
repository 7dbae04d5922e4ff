#include "security/SecurityChecks.h"

#include "core/FileAccess.h"
#include "security/StartedPrograms.h"

#include <QDir>
#include <algorithm>

namespace lintbrook::security {

QStringList listFolder(const QString& folder) {
    FolderListing listing = listFolderEntries(folder);
    return listing.names + listing.undecodableNames;
}

QList<FolderEntry> sortedFolderEntries(const QString& folder) {
    const FolderListing listing = listFolderEntries(folder);
    QList<FolderEntry> entries;
    entries.reserve(listing.names.size() + listing.undecodable());
    for (const QString& name : listing.names)
        entries.append({name, name.toUtf8(), false});
    for (const QByteArray& bytes : listing.undecodableBytes)
        entries.append({escapedFileName(bytes), bytes, true});
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.bytes < b.bytes; });
    return entries;
}

QString hiddenNamePath(const QString& folder, const QString& escapedName) {
    return QStringLiteral("name not valid UTF-8: ") + folder + QLatin1Char('/') + escapedName;
}

void markHiddenName(SecurityFinding& finding, const QString& folder, const QString& escapedName) {
    finding.name = escapedName;
    finding.path = hiddenNamePath(folder, escapedName);
    finding.detail += QStringLiteral(" — its name is not valid UTF-8");
    finding.threat = worse(finding.threat, ThreatLevel::warning);
}

bool isDecimal(const QString& text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
}

QString trimSpacesAndTabs(const QString& text) {
    const auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace lintbrook::security
