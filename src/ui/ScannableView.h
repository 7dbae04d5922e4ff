#pragma once

namespace lintbrook {
class Scanner;
}

namespace lintbrook::ui {

// Implemented by every tab view that owns a scanner, so that tools (the screenshot tool, tests)
// can run a tab's scan the way its Scan button does and wait for it.
class ScannableView {
public:
    virtual ~ScannableView() = default;
    [[nodiscard]] virtual Scanner* scanner() const = 0;
    // What the tab's Scan button does.
    virtual void startScan() = 0;
};

} // namespace lintbrook::ui
