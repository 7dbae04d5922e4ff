// The one place that knows which view each tab shows.
#include "app/ContentView.h"
#include "cleanup/views/CleanupTabView.h"
#include "core/PlatformWords.h"
#include "diskusage/views/DiskUsageTabView.h"
#include "duplicates/views/DuplicatesTabView.h"
#include "orphans/views/OrphanTabView.h"
#include "security/views/SecurityTabView.h"
#include "ui/ScannableView.h"

namespace lintbrook {

namespace {

QWidget* newTabView(AppTab tab, QWidget* parent) {
    switch (tab) {
    case AppTab::orphans:
        return new OrphanTabView(parent);
    case AppTab::cleanup:
        return new CleanupTabView(parent);
    case AppTab::duplicates:
        return new DuplicatesTabView(parent);
    case AppTab::diskUsage:
        return new DiskUsageTabView(parent);
    case AppTab::security:
        return new SecurityTabView(parent);
    }
    return nullptr;
}

} // namespace

QWidget* createTabView(AppTab tab, QWidget* parent) {
    QWidget* view = newTabView(tab, parent);
    // What the tab marks safe is listed under its title, where the safe list can be shown (on
    // macOS the list's folder keeps holding only the list).
    if (kPlatformProfile != Profile::Linux)
        return view;
    if (const auto* scannable = dynamic_cast<const ui::ScannableView*>(view);
        scannable && scannable->scanner())
        scannable->scanner()->setSafeListTab(title(tab));
    return view;
}

} // namespace lintbrook
