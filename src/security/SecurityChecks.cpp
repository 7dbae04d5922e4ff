#include "security/SecurityChecks.h"

#include "core/FileAccess.h"
#include "security/ThreatLevel.h"

#include <QDir>
#include <algorithm>

namespace lintbrook::security {

namespace {

QStringList linesOf(const std::optional<FileBytes>& file) {
    if (!file)
        return {};
    QStringList lines = QString::fromUtf8(file->bytes).split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    return lines;
}

} // namespace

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

QStringList textLines(const QString& path) {
    return linesOf(readRegularFile(path, kMaxConfigBytes));
}

bool ExactFile::hiddenName() const {
    return !isValidUtf8(name);
}

QString ExactFile::shownPath() const {
    return folder + QLatin1Char('/') + (hiddenName() ? escapedFileName(name) : QString::fromUtf8(name));
}

QStringList ExactFile::lines() const {
    return linesOf(readRegularFileAt(folder, name, kMaxConfigBytes));
}

QString rulePath(const QString& file) {
    return QStringLiteral("rule in ") + file;
}

void keyByRule(SecurityFinding& finding, const QString& rule) {
    finding.safeKey = finding.path + QStringLiteral(": ") + rule;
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
