/*
 * Holds the fixed facts about the places where orphans are looked for and about the safety
 * ratings, and turns them into the strings, folders and category lists the rest of the program
 * uses. Two compile-time tables, one row per enumerator, are the single source; the accessors look
 * up a row and return one column of it. Text goes back to an enumerator through the raw value, and
 * a location's rating comes from its own row. The category lists are put together from the same
 * accessors on first use and then kept for the rest of the run.
 */
#include "orphans/OrphanItem.h"

#include "core/ByteCount.h"
#include "core/EnumTable.h"

namespace lintbrook {

namespace {

struct SafetyRatingRow {
    // The key of the row: rowOf() is given this enumerator to find the other columns.
    SafetyRating value;
    const char* rawValue;
    const char* icon;
    NamedColor color;
    const char* explanation;
};

constexpr std::array<SafetyRatingRow, 3> kSafetyRatingRows{{
    {SafetyRating::safe, "Safe to Delete", "checkmark.circle.fill", NamedColor::green,
     "Cache/temporary data. No risk."},
    {SafetyRating::probablySafe, "Probably Safe", "exclamationmark.triangle.fill", NamedColor::orange,
     "Config from deleted app. Low risk."},
    {SafetyRating::reviewFirst, "Review First", "questionmark.circle.fill", NamedColor::red,
     "May contain user data. Check first."},
}};
// Stops the build when the rows and the enum get out of step, so a new rating needs its row at the
// matching position and a larger array size.
static_assert(inDeclarationOrder(kSafetyRatingRows));

struct OrphanLocationRow {
    OrphanLocation value;
    // The text a location is looked up by, so it has to differ between rows: "Caches" is the
    // Library folder, "Cache" the XDG one. It can also differ from the shown name, as
    // "LaunchAgents" does from "Launch Agents".
    const char* rawValue;
    // Relative to the home folder and, where not empty, written with a leading slash.
    const char* suffix;
    const char* name;
    const char* icon;
    const char* description;
    SafetyRating rating;
    // Rows that leave this out keep the default, which folder() takes to mean that no environment
    // variable can move the location.
    const char* xdgVariable = "";
};

constexpr std::array<OrphanLocationRow, 16> kOrphanLocationRows{{
    {OrphanLocation::caches, "Caches", "/Library/Caches", "Caches", "arrow.triangle.2.circlepath",
     "Temporary data \u2014 always safe to remove", SafetyRating::safe},
    {OrphanLocation::httpStorages, "HTTPStorages", "/Library/HTTPStorages", "HTTP Storage", "network",
     "Web cookies and storage \u2014 safe to remove", SafetyRating::safe},
    {OrphanLocation::savedAppState, "Saved App State", "/Library/Saved Application State", "Saved App State",
     "square.stack", "Window positions \u2014 safe to remove", SafetyRating::safe},
    {OrphanLocation::preferences, "Preferences", "/Library/Preferences", "Preferences", "gearshape",
     "App settings plists \u2014 usually small, low risk", SafetyRating::probablySafe},
    {OrphanLocation::launchAgents, "LaunchAgents", "/Library/LaunchAgents", "Launch Agents",
     "clock.arrow.circlepath", "Background tasks from deleted apps", SafetyRating::probablySafe},
    {OrphanLocation::applicationSupport, "Application Support", "/Library/Application Support",
     "Application Support", "folder.fill", "App data \u2014 may contain user files",
     SafetyRating::reviewFirst},
    {OrphanLocation::containers, "Containers", "/Library/Containers", "Containers", "shippingbox",
     "Sandboxed app data \u2014 may contain user files", SafetyRating::reviewFirst},
    {OrphanLocation::groupContainers, "Group Containers", "/Library/Group Containers", "Group Containers",
     "shippingbox.fill", "Shared sandboxed data", SafetyRating::reviewFirst},
    {OrphanLocation::xdgCache, "Cache", "/.cache", "Cache", "arrow.triangle.2.circlepath",
     "Temporary data of programs \u2014 safe to remove", SafetyRating::safe, "XDG_CACHE_HOME"},
    {OrphanLocation::xdgConfig, "Config", "/.config", "Config", "gearshape.2",
     "Settings of removed programs \u2014 low risk", SafetyRating::probablySafe, "XDG_CONFIG_HOME"},
    {OrphanLocation::xdgState, "Local State", "/.local/state", "Local State", "clock",
     "History and logs of removed programs \u2014 low risk", SafetyRating::probablySafe, "XDG_STATE_HOME"},
    {OrphanLocation::xdgData, "Local Data", "/.local/share", "Local Data", "cylinder.split.1x2",
     "Program data \u2014 may contain user files", SafetyRating::reviewFirst, "XDG_DATA_HOME"},
    {OrphanLocation::flatpakData, "Flatpak Data", "/.var/app", "Flatpak Data", "shippingbox.circle",
     "Data Flatpak keeps after an uninstall \u2014 may contain user files", SafetyRating::reviewFirst},
    {OrphanLocation::snapData, "Snap Data", "/snap", "Snap Data", "square.stack.3d.up",
     "Data of removed snaps \u2014 may contain user files", SafetyRating::reviewFirst},
    {OrphanLocation::homeFolders, "Home Folders", "", "Home Folders", "house",
     "Hidden folders and files of removed programs in your home \u2014 may contain user files",
     SafetyRating::reviewFirst},
    {OrphanLocation::removedPackages, "Removed Packages", "", "Removed Packages", "gearshape",
     "Settings removed packages left in /etc \u2014 only an administrator can purge them",
     SafetyRating::reviewFirst},
}};
static_assert(inDeclarationOrder(kOrphanLocationRows));

// The descriptions contain an em dash, several bytes long in UTF-8, so a Latin-1 conversion would
// garble them.
QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

} // namespace

QString rawValue(OrphanLocation location) {
    return text(rowOf(kOrphanLocationRows, location).rawValue);
}

std::optional<OrphanLocation> orphanLocationFromRawValue(const QString& rawValue) {
    return fromRawValue(kOrphanLocationRows, rawValue);
}

// Not enough to find the folder on disk, since an XDG variable may place it elsewhere; folder()
// takes that into account.
QString pathSuffix(OrphanLocation location) {
    return text(rowOf(kOrphanLocationRows, location).suffix);
}

QString xdgVariable(OrphanLocation location) {
    return text(rowOf(kOrphanLocationRows, location).xdgVariable);
}

// A location with a variable is resolved by the host from both the variable and the suffix, the
// others from the suffix under home. For xdgCache that is xdgFolder("XDG_CACHE_HOME", "/.cache"),
// for caches inHome("/Library/Caches").
QString folder(OrphanLocation location, const Host& host) {
    const QString variable = xdgVariable(location);
    return variable.isEmpty() ? host.inHome(pathSuffix(location))
                              : host.xdgFolder(variable, pathSuffix(location));
}

QString displayName(OrphanLocation location) {
    return text(rowOf(kOrphanLocationRows, location).name);
}

QString icon(OrphanLocation location) {
    return text(rowOf(kOrphanLocationRows, location).icon);
}

QString description(OrphanLocation location) {
    return text(rowOf(kOrphanLocationRows, location).description);
}

// Applies to the location as a whole; the individual entry found there plays no part.
SafetyRating rating(OrphanLocation location) {
    return rowOf(kOrphanLocationRows, location).rating;
}

QString rawValue(SafetyRating rating) {
    return QString::fromUtf8(rowOf(kSafetyRatingRows, rating).rawValue);
}

std::optional<SafetyRating> safetyRatingFromRawValue(const QString& text) {
    return fromRawValue(kSafetyRatingRows, text);
}

QString icon(SafetyRating rating) {
    return QString::fromUtf8(rowOf(kSafetyRatingRows, rating).icon);
}

NamedColor color(SafetyRating rating) {
    return rowOf(kSafetyRatingRows, rating).color;
}

QString explanation(SafetyRating rating) {
    return QString::fromUtf8(rowOf(kSafetyRatingRows, rating).explanation);
}

// The enumerator's own number, so the declaration order of SafetyRating is also the sort order,
// from safe through probablySafe to reviewFirst. Reordering the enum changes both this and the
// order the table needs.
int sortOrder(SafetyRating rating) {
    return static_cast<int>(rating);
}

// Expects the raw value, not the display name. "Config" gives probablySafe; text that matches no
// row falls back to reviewFirst, the most cautious rating, so an unknown place is never presented
// as harmless.
SafetyRating safetyRatingForLocation(const QString& location) {
    const std::optional<OrphanLocation> known = orphanLocationFromRawValue(location);
    return known ? rating(*known) : SafetyRating::reviewFirst;
}

namespace {

// The order must match the fields of Category. All four values are QStrings, so swapping two of
// them would still compile.
Category categoryOf(OrphanLocation location) {
    return {rawValue(location), displayName(location), icon(location), description(location)};
}

} // namespace

// The list is built once, on the first call, and later calls return the same object, so the
// reference stays valid until the program exits. Its order is that of kLibraryLocations.
const QList<Category>& Category::all() {
    static const QList<Category> categories = [] {
        QList<Category> list;
        for (OrphanLocation location : kLibraryLocations)
            list.append(categoryOf(location));
        return list;
    }();
    return categories;
}

const QList<Category>& Category::shown(Profile profile) {
    // Built on the first call whatever the profile, because the static is initialised before the
    // profile is looked at.
    static const QList<Category> linux = [] {
        QList<Category> list;
        for (OrphanLocation location : kLinuxLocations)
            list.append(categoryOf(location));
        // Added by hand so that it comes last, after the locations of kLinuxLocations; listing it
        // there too would show the category twice.
        list.append(categoryOf(OrphanLocation::removedPackages));
        return list;
    }();
    // Every profile other than Linux gets the Library categories.
    return profile == Profile::Linux ? linux : all();
}

// Formatted anew on each call, so the text follows a later change of size.
QString OrphanItem::formattedSize() const {
    return formatByteCount(size);
}

} // namespace lintbrook
