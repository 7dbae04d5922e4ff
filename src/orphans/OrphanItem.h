#pragma once

#include "core/Host.h"
#include "core/NamedColor.h"
#include "core/PathReach.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <array>
#include <optional>

namespace lintbrook {

// How risky it is to delete an orphan, by the location it was found in. Declared in
// severity order, so the built-in comparison orders ratings as sortOrder() does.
enum class SafetyRating { safe, probablySafe, reviewFirst };

inline constexpr std::array<SafetyRating, 3> kAllSafetyRatings{SafetyRating::safe, SafetyRating::probablySafe,
                                                               SafetyRating::reviewFirst};

// The display name, also the raw value ("Safe to Delete").
[[nodiscard]] QString rawValue(SafetyRating rating);
// The rating whose display name is exactly `rawValue` (case-sensitive); nullopt for any other text.
[[nodiscard]] std::optional<SafetyRating> safetyRatingFromRawValue(const QString& rawValue);
[[nodiscard]] QString icon(SafetyRating rating);
[[nodiscard]] NamedColor color(SafetyRating rating);
// One line for the rating dot's tooltip.
[[nodiscard]] QString explanation(SafetyRating rating);
[[nodiscard]] int sortOrder(SafetyRating rating);

// A place where removed programs leave their data, one group of the Orphans list, in display
// order: the eight folders of the user's Library (scanned with the macOS profile), then the seven
// where Linux programs keep theirs (scanned with the Linux profile: the six data folders and the
// home's own hidden entries), then the packages removed without their settings (Linux only). Each has its
// label (raw value, what the scan writes into an item's `location`), its folder below the home, its display
// name, symbol, description and the rating of what is found there.
enum class OrphanLocation {
    caches,
    httpStorages,
    savedAppState,
    preferences,
    launchAgents,
    applicationSupport,
    containers,
    groupContainers,
    xdgCache,
    xdgConfig,
    xdgState,
    xdgData,
    flatpakData,
    snapData,
    homeFolders,
    removedPackages,
};

// The Linux folders a scan lists, in scan order. Removed packages are a group of their own but
// no folder: their rows come from the package manager's records.
inline constexpr std::array<OrphanLocation, 7> kLinuxLocations{
    OrphanLocation::xdgCache,   OrphanLocation::xdgConfig,   OrphanLocation::xdgState,
    OrphanLocation::xdgData,    OrphanLocation::flatpakData, OrphanLocation::snapData,
    OrphanLocation::homeFolders};

[[nodiscard]] constexpr bool isLinuxLocation(OrphanLocation location) {
    return location >= OrphanLocation::xdgCache;
}

// The eight Library folders.
inline constexpr std::array<OrphanLocation, 8> kLibraryLocations{
    OrphanLocation::caches,      OrphanLocation::httpStorages,   OrphanLocation::savedAppState,
    OrphanLocation::preferences, OrphanLocation::launchAgents,   OrphanLocation::applicationSupport,
    OrphanLocation::containers,  OrphanLocation::groupContainers};

// The label ("Saved App State"), also the raw value.
[[nodiscard]] QString rawValue(OrphanLocation location);
// The location labelled exactly `rawValue` (case-sensitive); nullopt for any other text.
[[nodiscard]] std::optional<OrphanLocation> orphanLocationFromRawValue(const QString& rawValue);
// The folder below the home ("/Library/Saved Application State"); for the Linux folders the
// default one, which an XDG variable may move (xdgVariable).
[[nodiscard]] QString pathSuffix(OrphanLocation location);
// "XDG_CACHE_HOME" for the folders the XDG base-directory variables move; empty for the others.
[[nodiscard]] QString xdgVariable(OrphanLocation location);
// Where the location is for `host`: the XDG variable's folder or the home followed by pathSuffix.
[[nodiscard]] QString folder(OrphanLocation location, const Host& host);
// The group's title ("HTTP Storage").
[[nodiscard]] QString displayName(OrphanLocation location);
[[nodiscard]] QString icon(OrphanLocation location);
[[nodiscard]] QString description(OrphanLocation location);
[[nodiscard]] SafetyRating rating(OrphanLocation location);

// The rating of everything found in the location labelled `location` (exact,
// case-sensitive): caches and web storage are safe, preferences and launch agents probably safe,
// anything else — application data, containers — is to be reviewed first.
[[nodiscard]] SafetyRating safetyRatingForLocation(const QString& location);

// A group of the Orphans list: one per scanned location. `id` is the location label the
// scan gives its items.
struct Category {
    QString id;
    QString name;
    QString icon;
    QString description;

    // The eight categories of the Library, in display order.
    [[nodiscard]] static const QList<Category>& all();
    // What the Orphans tab groups by for a scan with `profile`: the eight of the Library on
    // macOS; on Linux the seven folders that profile scans and the removed packages.
    [[nodiscard]] static const QList<Category>& shown(Profile profile);
};

// One orphan candidate: a file or folder in the user's Library that no installed application
// claims. Identity is `id` alone — the same path found by two scans is two different items.
struct OrphanItem {
    QUuid id = QUuid::createUuid();
    QString name;     // the entry's name as listed, extension included
    QString path;     // the scanned folder, "/", name
    QString location; // one of the Category ids
    qint64 size = 0;  // bytes, measured at scan time
    SafetyRating safety = SafetyRating::reviewFirst;
    // Why the rating is what it is beyond the location's own ("holds a message database"), or
    // what to do about a row that only informs; empty for most rows.
    QString detail;
    bool selected = false;
    // False for a row that only informs (a removed package's settings in /etc, which only the
    // administrator can remove): it has no tick box, is never moved or marked safe and counts
    // toward no total.
    bool tickable = true;
    // What `path` named when the scan ended; its move checks it (set by the scan's end).
    FileIdentity identity{};

    [[nodiscard]] QString formattedSize() const;

    friend bool operator==(const OrphanItem& a, const OrphanItem& b) { return a.id == b.id; }
};

[[nodiscard]] inline size_t qHash(const OrphanItem& item, size_t seed = 0) noexcept {
    return qHash(item.id, seed);
}

} // namespace lintbrook
