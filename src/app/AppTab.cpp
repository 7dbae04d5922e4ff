#include "app/AppTab.h"

namespace lintbrook {

QString title(AppTab tab)
{
    switch (tab) {
    case AppTab::orphans:
        return QStringLiteral("Orphans");
    case AppTab::cleanup:
        return QStringLiteral("Cleanup");
    case AppTab::duplicates:
        return QStringLiteral("Duplicates");
    case AppTab::diskUsage:
        return QStringLiteral("Disk Usage");
    case AppTab::security:
        return QStringLiteral("Security");
    }
    return {};
}

QString icon(AppTab tab)
{
    switch (tab) {
    case AppTab::orphans:
        return QStringLiteral("folder.badge.questionmark");
    case AppTab::cleanup:
        return QStringLiteral("paintbrush");
    case AppTab::duplicates:
        return QStringLiteral("doc.on.doc");
    case AppTab::diskUsage:
        return QStringLiteral("chart.bar.fill");
    case AppTab::security:
        return QStringLiteral("shield.lefthalf.filled");
    }
    return {};
}

std::optional<AppTab> appTabFromRawValue(const QString& rawValue)
{
    for (AppTab tab : kAllTabs)
        if (title(tab) == rawValue)
            return tab;
    return std::nullopt;
}

} // namespace lintbrook
