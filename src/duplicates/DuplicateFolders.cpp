/*
 * Turns a JSON list of folders into ChosenFolder entries and back, and keeps it in one file in the
 * user's home. Loading goes through parse() and falls back to defaults() when no list comes out.
 * Saving runs the old file through the same parse() first, so both agree on what a usable list is,
 * then writes what serialize() returns. Nothing is held between calls: file and host are passed in
 * each time.
 */
#include "duplicates/DuplicateFolders.h"

#include "core/AtomicFile.h"
#include "core/FileAccess.h"
#include "core/SafeList.h"
#include "core/UserDirs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace lintbrook {

namespace {

// Far beyond any list of folders a person picks by hand.
constexpr qint64 kFileLimit = 1024 * 1024;

const QString kFolders = QStringLiteral("folders");
const QString kPath = QStringLiteral("path");
const QString kKeep = QStringLiteral("keep");

} // namespace

QList<ChosenFolder> DuplicateFolders::defaults(const Host& host) {
    const UserDirs userDirs = UserDirs::of(host);
    QList<ChosenFolder> folders;
    for (const UserFolder folder : {UserFolder::downloads, UserFolder::documents}) {
        const std::optional<QString>& path = userDirs.path(folder);
        // When both user folders point to the same path, say /home/me, only the first is added.
        if (path && std::none_of(folders.cbegin(), folders.cend(),
                                 [&](const ChosenFolder& known) { return known.path == *path; }))
            folders.append(ChosenFolder{*path, false});
    }
    return folders;
}

QString DuplicateFolders::fileFor(const Host& host) {
    return SafeList::placeFor(host).directory + QStringLiteral("/duplicate-folders.json");
}

std::optional<QList<ChosenFolder>> DuplicateFolders::parse(const QByteArray& bytes) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    // A missing key yields an undefined value, which is no array, so {} is rejected while
    // {"folders": []} is a valid empty list.
    const QJsonValue list = document.object().value(kFolders);
    if (!list.isArray())
        return std::nullopt;
    QList<ChosenFolder> folders;
    // An entry that is not an object converts to an empty one, so its path is empty and it is
    // skipped without failing the whole list.
    for (const QJsonValue& entry : list.toArray()) {
        const QString path = entry.toObject().value(kPath).toString();
        if (path.isEmpty() || !QDir::isAbsolutePath(path) || path.contains(QChar::Null))
            continue;
        // Cleaning comes before the comparison, so "/home/me/Docs/" and "/home/me/Docs" count as
        // one folder, and the first entry's keep flag wins. A keep that is missing or not a
        // boolean reads as false.
        ChosenFolder folder{QDir::cleanPath(path), entry.toObject().value(kKeep).toBool(false)};
        if (std::none_of(folders.cbegin(), folders.cend(),
                         [&](const ChosenFolder& known) { return known.path == folder.path; }))
            folders.append(std::move(folder));
    }
    return folders;
}

QByteArray DuplicateFolders::serialize(const QList<ChosenFolder>& folders) {
    QJsonArray list;
    for (const ChosenFolder& folder : folders)
        list.append(QJsonObject{{kPath, folder.path}, {kKeep, folder.reference}});
    return QJsonDocument(QJsonObject{{kFolders, list}}).toJson(QJsonDocument::Indented);
}

QList<ChosenFolder> DuplicateFolders::load(const QString& file, const Host& host, bool* usable) {
    std::optional<QList<ChosenFolder>> folders;
    if (staysInside(QFileInfo(file).path(), host.home()))
        if (const std::optional<QByteArray> bytes = readWholeRegularFile(file, kFileLimit))
            folders = parse(*bytes);
    if (usable)
        *usable = folders.has_value();
    // An empty list that parsed is still a value, so a user who removed every folder gets none
    // back, not the defaults.
    return folders.value_or(defaults(host));
}

bool DuplicateFolders::save(const QString& file, const Host& host, const QList<ChosenFolder>& folders,
                            QString* error) {
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const QString directory = QFileInfo(file).path();
    if (!staysInside(directory, host.home()))
        return fail(QStringLiteral("its folder leads out of the home"));
    // What is there and cannot be read as a list is kept aside, never replaced.
    bool readable = !QFileInfo::exists(file) && !QFileInfo(file).isSymLink();
    if (!readable)
        if (const std::optional<QByteArray> bytes = readWholeRegularFile(file, kFileLimit))
            readable = parse(*bytes).has_value();
    if (!readable) {
        QString aside = file + QStringLiteral(".corrupt");
        // With ".corrupt" and ".corrupt.1" taken, this stops at ".corrupt.2".
        for (int n = 1; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
            aside = file + QStringLiteral(".corrupt.") + QString::number(n);
        QFile unreadable(file);
        // A failed rename matters only if something still lies at the old name; if it has vanished
        // meanwhile, there is nothing left to keep.
        if (!unreadable.rename(aside) && (unreadable.exists() || QFileInfo(file).isSymLink()))
            return fail(unreadable.errorString());
    }
    if (!makePrivateFolders(directory))
        return fail(QStringLiteral("its folder could not be created"));
    return writeFileAtomically(file, serialize(folders), error);
}

} // namespace lintbrook
