// The one place that knows which view each tab shows.
#include "app/ContentView.h"
#include "cleanup/views/CleanupTabView.h"
#include "diskusage/views/DiskUsageTabView.h"
#include "duplicates/views/DuplicatesTabView.h"
#include "orphans/views/OrphanTabView.h"
#include "security/views/SecurityTabView.h"

namespace lintbrook {

QWidget* createTabView(AppTab tab, QWidget* parent) {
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

} // namespace lintbrook
