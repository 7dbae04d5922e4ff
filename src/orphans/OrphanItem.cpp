#include "orphans/OrphanItem.h"

#include "core/ByteCount.h"

namespace lintbrook {

QString rawValue(SafetyRating rating) {
    switch (rating) {
    case SafetyRating::safe:
        return QStringLiteral("Safe to Delete");
    case SafetyRating::probablySafe:
        return QStringLiteral("Probably Safe");
    case SafetyRating::reviewFirst:
        return QStringLiteral("Review First");
    }
    return {};
}

std::optional<SafetyRating> safetyRatingFromRawValue(const QString& text) {
    for (SafetyRating rating : kAllSafetyRatings)
        if (rawValue(rating) == text)
            return rating;
    return std::nullopt;
}

QString icon(SafetyRating rating) {
    switch (rating) {
    case SafetyRating::safe:
        return QStringLiteral("checkmark.circle.fill");
    case SafetyRating::probablySafe:
        return QStringLiteral("exclamationmark.triangle.fill");
    case SafetyRating::reviewFirst:
        return QStringLiteral("questionmark.circle.fill");
    }
    return {};
}

NamedColor color(SafetyRating rating) {
    switch (rating) {
    case SafetyRating::safe:
        return NamedColor::green;
    case SafetyRating::probablySafe:
        return NamedColor::orange;
    case SafetyRating::reviewFirst:
        return NamedColor::red;
    }
    return NamedColor::secondary;
}

QString explanation(SafetyRating rating) {
    switch (rating) {
    case SafetyRating::safe:
        return QStringLiteral("Cache/temporary data. No risk.");
    case SafetyRating::probablySafe:
        return QStringLiteral("Config from deleted app. Low risk.");
    case SafetyRating::reviewFirst:
        return QStringLiteral("May contain user data. Check first.");
    }
    return {};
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
