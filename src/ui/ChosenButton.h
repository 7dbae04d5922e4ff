#pragma once

class QAbstractButton;

namespace lintbrook::ui {

// Buttons of which one at a time is the chosen one (a filter pill, a tab of the tab bar). A
// screen reader learns which by the selected state, as it does for a page tab; the button stays a
// push button named by its label that can be pressed.
//
// Makes `button` report its chosen state on the accessibility bus; call in its constructor.
void makeChoosable(QAbstractButton* button);
// Records whether `button` is the chosen one and tells the bus when that changes.
void setChosen(QAbstractButton* button, bool chosen);

} // namespace lintbrook::ui
