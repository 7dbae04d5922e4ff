#pragma once

#include "app/AppTab.h"
#include "ui/SafeListDialog.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QWidget>

class QPushButton;
class QVBoxLayout;

namespace lintbrook {

// One button of the tab bar: the tab's symbol and title, padded 16 × 8, with the accent colour at
// 0.15 behind the selected tab (radius 8).
class TabButton : public QAbstractButton {
    Q_OBJECT

public:
    TabButton(AppTab tab, QWidget* parent = nullptr);
    [[nodiscard]] AppTab tab() const { return m_tab; }
    void setSelected(bool selected);
    [[nodiscard]] bool isSelected() const { return m_selected; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppTab m_tab;
    bool m_selected = false;
};

// The root view: the tab bar (on Linux with "Safe List…" at its trailing end), a divider and the
// selected tab's view. Only the selected tab's view exists; selecting another tab destroys the previous
// view together with its scanner, and coming back starts afresh.
class ContentView : public QWidget {
    Q_OBJECT

public:
    explicit ContentView(QWidget* parent = nullptr);

    [[nodiscard]] AppTab selectedTab() const { return m_selectedTab; }
    void setSelectedTab(AppTab tab);

    [[nodiscard]] QWidget* currentTabView() const { return m_tabView; }
    [[nodiscard]] const QList<TabButton*>& tabButtons() const { return m_buttons; }
    // nullptr on macOS, whose window keeps the tab bar it always had.
    [[nodiscard]] QPushButton* safeListButton() const { return m_safeListButton; }

    // Opens the safe list of the running program (or brings it forward when it is open already)
    // and returns it; it goes when closed.
    ui::SafeListDialog* showSafeList();
    [[nodiscard]] ui::SafeListDialog* safeListDialog() const { return m_safeListDialog; }

private:
    void showTab(AppTab tab);

    AppTab m_selectedTab = AppTab::orphans;
    QList<TabButton*> m_buttons;
    QPushButton* m_safeListButton = nullptr;
    QPointer<ui::SafeListDialog> m_safeListDialog;
    QVBoxLayout* m_layout = nullptr;
    QWidget* m_tabView = nullptr;
};

// Creates the view of `tab` (each view creates its own scanner).
[[nodiscard]] QWidget* createTabView(AppTab tab, QWidget* parent);

} // namespace lintbrook
