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

} // namespace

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
    if (location == QLatin1String("Caches") || location == QLatin1String("HTTPStorages") ||
        location == QLatin1String("Saved App State"))
        return SafetyRating::safe;
    if (location == QLatin1String("Preferences") || location == QLatin1String("LaunchAgents"))
        return SafetyRating::probablySafe;
    return SafetyRating::reviewFirst;
}

const QList<Category>& Category::all() {
    static const QList<Category> categories{
        {QStringLiteral("Caches"), QStringLiteral("Caches"), QStringLiteral("arrow.triangle.2.circlepath"),
         QStringLiteral("Temporary data \u2014 always safe to remove")},
        {QStringLiteral("HTTPStorages"), QStringLiteral("HTTP Storage"), QStringLiteral("network"),
         QStringLiteral("Web cookies and storage \u2014 safe to remove")},
        {QStringLiteral("Saved App State"), QStringLiteral("Saved App State"), QStringLiteral("square.stack"),
         QStringLiteral("Window positions \u2014 safe to remove")},
        {QStringLiteral("Preferences"), QStringLiteral("Preferences"), QStringLiteral("gearshape"),
         QStringLiteral("App settings plists \u2014 usually small, low risk")},
        {QStringLiteral("LaunchAgents"), QStringLiteral("Launch Agents"),
         QStringLiteral("clock.arrow.circlepath"), QStringLiteral("Background tasks from deleted apps")},
        {QStringLiteral("Application Support"), QStringLiteral("Application Support"),
         QStringLiteral("folder.fill"), QStringLiteral("App data \u2014 may contain user files")},
        {QStringLiteral("Containers"), QStringLiteral("Containers"), QStringLiteral("shippingbox"),
         QStringLiteral("Sandboxed app data \u2014 may contain user files")},
        {QStringLiteral("Group Containers"), QStringLiteral("Group Containers"),
         QStringLiteral("shippingbox.fill"), QStringLiteral("Shared sandboxed data")},
    };
    return categories;
}

QString OrphanItem::formattedSize() const {
    return formatByteCount(size);
}

} // namespace lintbrook
