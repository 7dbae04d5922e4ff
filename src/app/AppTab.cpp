/*
 * Keeps each tab's title and icon in one compile-time table, from which all three lookups here
 * read, two from tab to text and one from title back to tab.
 */
#include "app/AppTab.h"

#include "core/EnumTable.h"

namespace lintbrook {

namespace {

struct TabRow {
    AppTab value;
    const char* rawValue; // the title
    const char* icon;
};

constexpr std::array<TabRow, 5> kTabRows{{
    {AppTab::orphans, "Orphans", "folder.badge.questionmark"},
    {AppTab::cleanup, "Cleanup", "paintbrush"},
    {AppTab::duplicates, "Duplicates", "doc.on.doc"},
    {AppTab::diskUsage, "Disk Usage", "chart.bar.fill"},
    {AppTab::security, "Security", "shield.lefthalf.filled"},
}};
// Evaluated by the compiler, so a table that fails the row-order check stops the build.
static_assert(inDeclarationOrder(kTabRows));

} // namespace

QString title(AppTab tab) {
    return QString::fromUtf8(rowOf(kTabRows, tab).rawValue);
}

QString icon(AppTab tab) {
    return QString::fromUtf8(rowOf(kTabRows, tab).icon);
}

std::optional<AppTab> appTabFromRawValue(const QString& rawValue) {
    return fromRawValue(kTabRows, rawValue);
}

} // namespace lintbrook
