// The one place that knows which view each tab shows.
#include "app/ContentView.h"
#include "cleanup/views/CleanupTabView.h"
#include "duplicates/views/DuplicatesTabView.h"
#include "orphans/views/OrphanTabView.h"
#include "security/views/SecurityTabView.h"
#include "ui/Style.h"

namespace lintbrook {

namespace {

// Stands in for a tab whose view is not built yet.
QWidget* placeholderView(AppTab tab, QWidget* parent) {
    auto* view = new ui::EmptyState(icon(tab), title(tab), parent);
    view->setObjectName(QStringLiteral("placeholder"));
    return view;
}

} // namespace

QWidget* createTabView(AppTab tab, QWidget* parent) {
    switch (tab) {
    case AppTab::orphans:
        return new OrphanTabView(parent);
    case AppTab::cleanup:
        return new CleanupTabView(parent);
    case AppTab::duplicates:
        return new DuplicatesTabView(parent);
    case AppTab::diskUsage:
        return placeholderView(tab, parent);
    case AppTab::security:
        return new SecurityTabView(parent);
    }
    return nullptr;
}

} // namespace lintbrook
