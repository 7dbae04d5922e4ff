#pragma once

#include "core/NamedColor.h"

#include <QList>
#include <QVariant>
#include <QWidget>
#include <optional>
#include <utility>

class QHBoxLayout;

namespace lintbrook::ui {

class FilterPill;

// A row of filter pills of which at most one is active: "All" (an invalid value) and one pill
// per filter value, spacing 8. Clicking a pill makes it the active one and announces its value.
// A value no pill carries (a category a new scan no longer has) leaves every pill inactive.
class PillGroup : public QWidget {
    Q_OBJECT

public:
    struct Pill {
        QString title;
        QVariant value; // invalid: no filter ("All")
        NamedColor tint = NamedColor::accent;
    };

    explicit PillGroup(QWidget* parent = nullptr);

    // Replaces the pills; the current value is kept.
    void setPills(const QList<Pill>& pills);
    void setCurrent(const QVariant& value);
    [[nodiscard]] const QVariant& current() const { return m_current; }

    [[nodiscard]] const QList<FilterPill*>& pills() const { return m_buttons; }
    // The pill carrying `value`; nullptr when none does.
    [[nodiscard]] FilterPill* pill(const QVariant& value) const;

Q_SIGNALS:
    // The user chose the pill carrying `value`.
    void chosen(const QVariant& value);

private:
    void showCurrent();

    QHBoxLayout* m_layout;
    QList<Pill> m_pills;
    QList<FilterPill*> m_buttons;
    QVariant m_current;
};

// Pills over an enumeration: each (title, case) pair becomes a pill tinted with `tint(case)`;
// a pair without a case is the "All" pill, in the accent colour.
template <class Enum, class Tint>
[[nodiscard]] QList<PillGroup::Pill> enumPills(const QList<std::pair<QString, std::optional<Enum>>>& entries,
                                               Tint tint) {
    QList<PillGroup::Pill> pills;
    for (const auto& [title, value] : entries)
        pills.append(value ? PillGroup::Pill{title, QVariant(static_cast<int>(*value)), tint(*value)}
                           : PillGroup::Pill{title, QVariant(), NamedColor::accent});
    return pills;
}

// The pill value of an optional case, and back.
template <class Enum> [[nodiscard]] QVariant pillValue(const std::optional<Enum>& value) {
    return value ? QVariant(static_cast<int>(*value)) : QVariant();
}
template <class Enum> [[nodiscard]] std::optional<Enum> pillCase(const QVariant& value) {
    return value.isValid() ? std::optional<Enum>(static_cast<Enum>(value.toInt())) : std::nullopt;
}

} // namespace lintbrook::ui
