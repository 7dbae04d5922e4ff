/*
 * Converts Qt paths to byte strings, hands them to the reach functions for the walk itself, and
 * translates each outcome into what scans and moves work with. The single-path functions keep no
 * state between calls, while OfferJudge holds a walker whose open folders carry over from one
 * judge call to the next. An identity obtained while judging is what reachRecorded later compares
 * with the file the path names at the move. scanFolderWithin walks on its own, since it must tell
 * a link on the way, which may be followed once, from a component that is absent.
 */
#include "core/HomeBoundary.h"

#include "core/FileAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lintbrook {

namespace {

std::string bytesOf(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// Takes the entry by value so that ownership of the parent descriptor passes into the result.
ReachedEntry fromPlain(reach::Entry entry) {
    return ReachedEntry{std::move(entry.parent), QByteArray::fromStdString(entry.name), entry.identity};
}

} // namespace

FileIdentity identityOf(const QString& path) {
    struct stat info {};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return identityFromStat(info);
}

std::optional<ReachedEntry> reachBelow(const QString& root, const QString& path) {
    reach::Entry entry;
    // Missing and refused both end as nullopt here; judgeOffer keeps them apart.
    if (reach::below(bytesOf(root), bytesOf(path), entry) != reach::Outcome::reached)
        return std::nullopt;
    return fromPlain(std::move(entry));
}

FileIdentity identityBelow(const QString& root, const QString& path) {
    const std::optional<ReachedEntry> entry = reachBelow(root, path);
    return entry ? entry->identity : FileIdentity{};
}

std::optional<ReachedEntry> reachRecorded(const QString& home, const QString& path,
                                          const FileIdentity& recorded) {
    reach::Entry entry;
    if (reach::recorded(bytesOf(home), bytesOf(path), recorded, entry) != reach::Outcome::reached)
        return std::nullopt;
    return fromPlain(std::move(entry));
}

Offer judgeOffer(const QString& home, const QString& path, FileIdentity* identity) {
    *identity = {};
    if (home.isEmpty() || !isInside(path, home))
        return Offer::outside;
    reach::Entry entry;
    switch (reach::below(bytesOf(home), bytesOf(path), entry)) {
    case reach::Outcome::reached:
        *identity = entry.identity;
        return Offer::inside;
    // The identity stays unknown here, and reachRecorded refuses an unknown identity, so such an
    // offer cannot be moved through it.
    case reach::Outcome::missing:
        return Offer::inside;
    case reach::Outcome::refused:
        break;
    }
    return Offer::linked;
}

// The walker is built from m_home because the parameter has been moved from by then; this relies
// on m_home being declared before m_walker.
OfferJudge::OfferJudge(QString home)
    : m_home(std::move(home))
    , m_walker(bytesOf(m_home)) {}

Offer OfferJudge::judge(const QString& path, FileIdentity* identity) {
    *identity = {};
    if (m_home.isEmpty() || !isInside(path, m_home))
        return Offer::outside;
    struct stat info {};
    switch (m_walker.look(bytesOf(path), info)) {
    case reach::Outcome::reached:
        *identity = identityFromStat(info);
        return Offer::inside;
    case reach::Outcome::missing:
        return Offer::inside;
    case reach::Outcome::refused:
        break;
    }
    return Offer::linked;
}

std::optional<ScanFolder> scanFolderWithin(const QString& home, const QString& folder) {
    const std::optional<std::vector<std::string>> parts =
        reach::componentsBelow(bytesOf(home), bytesOf(folder));
    if (!parts)
        return std::nullopt;
    // Without links on the way it is walked where it is; a component that is missing means there
    // is nothing to walk.
    UniqueFd current = reach::openFolder(bytesOf(home));
    if (!current.isValid())
        return ScanFolder{folder, false};
    bool passesLink = false;
    for (const std::string& part : *parts) {
        struct stat info {};
        if (::fstatat(current.get(), part.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            return ScanFolder{folder, false};
        if (S_ISLNK(info.st_mode)) {
            passesLink = true;
            break;
        }
        // A plain file on the way gives nullopt, whereas an absent component gives the folder back
        // unchanged.
        if (!S_ISDIR(info.st_mode))
            return std::nullopt;
        UniqueFd next(::openat(current.get(), part.c_str(), O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
        if (!next.isValid())
            return ScanFolder{folder, false};
        current = std::move(next);
    }
    if (!passesLink)
        return ScanFolder{folder, false};

    // Followed once, and only into the home: the walk then starts at the real folder, named below
    // the home as the user's own path names it, so that every path it offers is reached without a
    // link.
    const QString canonicalHome = QFileInfo(home).canonicalFilePath();
    const QString target = QFileInfo(folder).canonicalFilePath();
    // A dangling link has an empty canonical path. A link to the home itself is refused as well,
    // since the walk would then cover the whole home.
    if (canonicalHome.isEmpty() || target.isEmpty() || target == canonicalHome ||
        !isInside(target, canonicalHome))
        return std::nullopt;
    // With home /home/ann resolving to /data/ann and a target of /data/ann/big, the first 9
    // characters are cut and the result is /home/ann/big.
    const QString real = QDir::cleanPath(home + target.mid(canonicalHome.size()));
    struct stat info {};
    // The rewritten path is walked again without following links, and the type is looked up
    // through the parent descriptor because ReachedEntry does not carry it.
    const std::optional<ReachedEntry> entry = reachBelow(home, real);
    if (!entry || ::fstatat(entry->parent.get(), entry->name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISDIR(info.st_mode))
        return std::nullopt;
    return ScanFolder{real, true};
}

QString linksOutsideText(const QString& shownFolder) {
    return shownFolder + QStringLiteral(" links outside your home folder \u2014 not scanned");
}

} // namespace lintbrook
