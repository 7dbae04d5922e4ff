#include "core/SkipNotes.h"

#include "core/FileAccess.h"

#include <QDir>
#include <QFileInfo>

namespace lintbrook {

namespace {

// The first component from `home` down to `path` that is a link, as the user knows it
// ("~/Library/Developer"); `path` itself below the home when none is.
QString shownFirstLink(const QString& home, const QString& path) {
    if (!isInside(path, home) || path == home)
        return path;
    QString current = home;
    for (const QString& part : path.mid(home.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        current += QLatin1Char('/') + part;
        if (QFileInfo(current).isSymLink())
            break;
    }
    return QLatin1Char('~') + current.mid(home.size());
}

} // namespace

void SkipNotes::addLinkedAway(const QString& shownFolder) {
    if (!linkedAway.contains(shownFolder))
        linkedAway.append(shownFolder);
}

void SkipNotes::addUndecodable(const QString& folder, const QStringList& names) {
    for (const QString& name : names)
        undecodable.insert(folder + QLatin1Char('/') + name);
}

QString SkipNotes::summaryNote() const {
    QString note;
    for (const QString& folder : linkedAway)
        note += QStringLiteral(" \u2014 ") + linksOutsideText(folder);
    if (!undecodable.isEmpty())
        note += QStringLiteral(" \u2014 ") + QString::number(undecodable.size()) +
                QStringLiteral(" items with names that are not valid UTF-8 were skipped");
    return note;
}

std::optional<ScanFolder> scanFolderNoting(const QString& home, const QString& folder, SkipNotes* notes,
                                           const QString& shownFolder) {
    if (std::optional<ScanFolder> walked = scanFolderWithin(home, folder))
        return walked;
    // Refused: find out whether that hides anything. Every link is followed here only to judge
    // where the folder leads; nothing is read there.
    const QString canonicalHome = QFileInfo(home).canonicalFilePath();
    const QString target = QFileInfo(folder).canonicalFilePath();
    if (target.isEmpty() || canonicalHome.isEmpty())
        return std::nullopt; // nothing there, or a link that dangles
    if (isInside(target, canonicalHome)) {
        if (isInside(folder, home) || target == canonicalHome)
            return std::nullopt; // a plain file, or a link to something that is no folder
        // Named through another way into the home: walked under the home's own name, as
        // scanFolderWithin judges that.
        return scanFolderWithin(home, QDir::cleanPath(home + target.mid(canonicalHome.size())));
    }
    if (notes)
        notes->addLinkedAway(shownFolder.isEmpty() ? shownFirstLink(home, folder) : shownFolder);
    return std::nullopt;
}

} // namespace lintbrook
