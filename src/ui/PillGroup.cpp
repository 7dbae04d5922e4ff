/*
 * Builds one button per pill and highlights those whose value equals the current one. Both
 * setPills and setCurrent end in showCurrent, which pairs m_pills and m_buttons by index, so the
 * two lists must always change together.
 */
#include "ui/PillGroup.h"

#include "ui/Style.h"

#include <QHBoxLayout>

namespace lintbrook::ui {

PillGroup::PillGroup(QWidget* parent)
    : QWidget(parent)
    , m_layout(new QHBoxLayout(this)) {
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(8);
}

void PillGroup::setPills(const QList<Pill>& pills) {
    qDeleteAll(m_buttons);
    m_buttons.clear();
    m_pills = pills;
    for (const Pill& pill : pills) {
        auto* button = new FilterPill(pill.title, pill.tint, this);
        button->setObjectName(QStringLiteral("pill.") + pill.title);
        connect(button, &FilterPill::clicked, this, [this, value = pill.value] {
            // The highlight moves before the signal goes out, so a slot reading current() already
            // sees the new value. Calling setCurrent from code emits nothing.
            setCurrent(value);
            Q_EMIT chosen(value);
        });
        m_layout->addWidget(button);
        m_buttons.append(button);
    }
    showCurrent();
}

void PillGroup::setCurrent(const QVariant& value) {
    m_current = value;
    showCurrent();
}

FilterPill* PillGroup::pill(const QVariant& value) const {
    for (qsizetype i = 0; i < m_pills.size(); ++i)
        if (m_pills[i].value == value)
            return m_buttons[i];
    return nullptr;
}

void PillGroup::showCurrent() {
    for (qsizetype i = 0; i < m_pills.size(); ++i)
        m_buttons[i]->setActive(m_pills[i].value == m_current);
}

} // namespace lintbrook::ui
