#include "app/AppTab.h"

#include <iterator>

namespace lintbrook {

namespace {

struct TabTraits {
    AppTab tab;
    const char* title;
    const char* icon;
};

constexpr TabTraits kTraits[] = {
    {AppTab::orphans, "Orphans", "folder.badge.questionmark"},
    {AppTab::cleanup, "Cleanup", "paintbrush"},
    {AppTab::duplicates, "Duplicates", "doc.on.doc"},
    {AppTab::diskUsage, "Disk Usage", "chart.bar.fill"},
    {AppTab::security, "Security", "shield.lefthalf.filled"},
};

constexpr bool inEnumOrder() {
    for (int i = 0; i < static_cast<int>(std::size(kTraits)); ++i)
        if (static_cast<int>(kTraits[i].tab) != i)
            return false;
    return std::size(kTraits) == kAllTabs.size();
}
static_assert(inEnumOrder(), "kTraits must list every tab in declaration order");

const TabTraits& traits(AppTab tab) {
    return kTraits[static_cast<int>(tab)];
}

} // namespace

QString title(AppTab tab) {
    return QString::fromLatin1(traits(tab).title);
}

QString icon(AppTab tab) {
    return QString::fromLatin1(traits(tab).icon);
}

std::optional<AppTab> appTabFromRawValue(const QString& rawValue) {
    for (AppTab tab : kAllTabs)
        if (title(tab) == rawValue)
            return tab;
    return std::nullopt;
}

} // namespace lintbrook
