/*
 * Lets a push button tell assistive technology whether it is selected. Two dynamic properties on
 * the button carry everything: one marks it for the accessibility factory, the other holds the
 * chosen state. The factory wraps marked buttons in an interface that reads the state from the
 * button at each query, so there is no second copy to keep in step.
 */
#include "ui/ChosenButton.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>

namespace lintbrook::ui {

namespace {

constexpr const char* kChoosable = "lintbrookChoosable";
constexpr const char* kChosen = "lintbrookChosen";

class ChoosableInterface : public QAccessibleWidget {
public:
    explicit ChoosableInterface(QAbstractButton* button)
        : QAccessibleWidget(button, QAccessible::PushButton) {}

    [[nodiscard]] QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }

    [[nodiscard]] QString text(QAccessible::Text kind) const override {
        // The base class does not know a button's label, so a button without an explicit
        // accessible name would be announced without one.
        if (kind == QAccessible::Name && button()->accessibleName().isEmpty())
            return button()->text();
        return QAccessibleWidget::text(kind);
    }
    [[nodiscard]] QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = button()->property(kChosen).toBool();
        return state;
    }
    [[nodiscard]] QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action == pressAction())
            button()->click();
        else
            QAccessibleWidget::doAction(action);
    }
};

QAccessibleInterface* choosableFactory(const QString&, QObject* object) {
    // An installed factory is asked about other objects too; returning null leaves those to Qt's
    // remaining factories.
    if (object && object->isWidgetType() && object->property(kChoosable).toBool())
        if (auto* button = qobject_cast<QAbstractButton*>(object))
            return new ChoosableInterface(button);
    return nullptr;
}

} // namespace

void makeChoosable(QAbstractButton* button) {
    // A static local is initialised once, so the factory is installed once however many buttons
    // are marked.
    static const bool installed = (QAccessible::installFactory(choosableFactory), true);
    (void)installed;
    button->setProperty(kChoosable, true);
}

void setChosen(QAbstractButton* button, bool chosen) {
    // An unset property reads as false, so un-choosing a fresh button sends no event.
    if (button->property(kChosen).toBool() == chosen)
        return;
    button->setProperty(kChosen, chosen);
    // The event's state names the flags that changed, not their new values, so `selected` is set
    // even when the button stops being chosen. Listeners get the value from state(), which is why
    // the property is written first.
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent event(button, changed);
    QAccessible::updateAccessibility(&event);
}

} // namespace lintbrook::ui
