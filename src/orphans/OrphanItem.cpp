#include "orphans/OrphanItem.h"

#include "core/ByteCount.h"
#include "core/EnumTable.h"

namespace lintbrook {

namespace {

struct SafetyRatingRow {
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
static_assert(inDeclarationOrder(kSafetyRatingRows));

struct LibraryLocationRow {
    LibraryLocation value;
    const char* rawValue;
    const char* suffix;
    const char* name;
    const char* icon;
    const char* description;
    SafetyRating rating;
    const char* xdgVariable = "";
};

constexpr std::array<LibraryLocationRow, 14> kLibraryLocationRows{{
    {LibraryLocation::caches, "Caches", "/Library/Caches", "Caches", "arrow.triangle.2.circlepath",
     "Temporary data \u2014 always safe to remove", SafetyRating::safe},
    {LibraryLocation::httpStorages, "HTTPStorages", "/Library/HTTPStorages", "HTTP Storage", "network",
     "Web cookies and storage \u2014 safe to remove", SafetyRating::safe},
    {LibraryLocation::savedAppState, "Saved App State", "/Library/Saved Application State", "Saved App State",
     "square.stack", "Window positions \u2014 safe to remove", SafetyRating::safe},
    {LibraryLocation::preferences, "Preferences", "/Library/Preferences", "Preferences", "gearshape",
     "App settings plists \u2014 usually small, low risk", SafetyRating::probablySafe},
    {LibraryLocation::launchAgents, "LaunchAgents", "/Library/LaunchAgents", "Launch Agents",
     "clock.arrow.circlepath", "Background tasks from deleted apps", SafetyRating::probablySafe},
    {LibraryLocation::applicationSupport, "Application Support", "/Library/Application Support",
     "Application Support", "folder.fill", "App data \u2014 may contain user files",
     SafetyRating::reviewFirst},
    {LibraryLocation::containers, "Containers", "/Library/Containers", "Containers", "shippingbox",
     "Sandboxed app data \u2014 may contain user files", SafetyRating::reviewFirst},
    {LibraryLocation::groupContainers, "Group Containers", "/Library/Group Containers", "Group Containers",
     "shippingbox.fill", "Shared sandboxed data", SafetyRating::reviewFirst},
    {LibraryLocation::xdgCache, "Cache", "/.cache", "Cache", "arrow.triangle.2.circlepath",
     "Temporary data of programs \u2014 safe to remove", SafetyRating::safe, "XDG_CACHE_HOME"},
    {LibraryLocation::xdgConfig, "Config", "/.config", "Config", "gearshape.2",
     "Settings of removed programs \u2014 low risk", SafetyRating::probablySafe, "XDG_CONFIG_HOME"},
    {LibraryLocation::xdgState, "Local State", "/.local/state", "Local State", "clock",
     "History and logs of removed programs \u2014 low risk", SafetyRating::probablySafe, "XDG_STATE_HOME"},
    {LibraryLocation::xdgData, "Local Data", "/.local/share", "Local Data", "cylinder.split.1x2",
     "Program data \u2014 may contain user files", SafetyRating::reviewFirst, "XDG_DATA_HOME"},
    {LibraryLocation::flatpakData, "Flatpak Data", "/.var/app", "Flatpak Data", "shippingbox.circle",
     "Data Flatpak keeps after an uninstall \u2014 may contain user files", SafetyRating::reviewFirst},
    {LibraryLocation::snapData, "Snap Data", "/snap", "Snap Data", "square.stack.3d.up",
     "Data of removed snaps \u2014 may contain user files", SafetyRating::reviewFirst},
}};
static_assert(inDeclarationOrder(kLibraryLocationRows));

QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

} // namespace

QString rawValue(LibraryLocation location) {
    return text(rowOf(kLibraryLocationRows, location).rawValue);
}

std::optional<LibraryLocation> libraryLocationFromRawValue(const QString& rawValue) {
    return fromRawValue(kLibraryLocationRows, rawValue);
}

QString pathSuffix(LibraryLocation location) {
    return text(rowOf(kLibraryLocationRows, location).suffix);
}

QString xdgVariable(LibraryLocation location) {
    return text(rowOf(kLibraryLocationRows, location).xdgVariable);
}

QString folder(LibraryLocation location, const Host& host) {
    const QString variable = xdgVariable(location);
    return variable.isEmpty() ? host.inHome(pathSuffix(location))
                              : host.xdgFolder(variable, pathSuffix(location));
}

QString displayName(LibraryLocation location) {
    return text(rowOf(kLibraryLocationRows, location).name);
}

QString icon(LibraryLocation location) {
    return text(rowOf(kLibraryLocationRows, location).icon);
}

QString description(LibraryLocation location) {
    return text(rowOf(kLibraryLocationRows, location).description);
}

SafetyRating rating(LibraryLocation location) {
    return rowOf(kLibraryLocationRows, location).rating;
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

int sortOrder(SafetyRating rating) {
    return static_cast<int>(rating);
}

SafetyRating safetyRatingForLocation(const QString& location) {
    const std::optional<LibraryLocation> known = libraryLocationFromRawValue(location);
    return known ? rating(*known) : SafetyRating::reviewFirst;
}

namespace {

Category categoryOf(LibraryLocation location) {
    return {rawValue(location), displayName(location), icon(location), description(location)};
}

} // namespace

const QList<Category>& Category::all() {
    static const QList<Category> categories = [] {
        QList<Category> list;
        for (LibraryLocation location : kAllLibraryLocations)
            list.append(categoryOf(location));
        return list;
    }();
    return categories;
}

const QList<Category>& Category::shown(Profile profile) {
    static const QList<Category> linux = [] {
        QList<Category> list;
        for (LibraryLocation location : kLinuxLocations)
            list.append(categoryOf(location));
        return list;
    }();
    return profile == Profile::Linux ? linux : all();
}

QString OrphanItem::formattedSize() const {
    return formatByteCount(size);
}

} // namespace lintbrook
