#pragma once

#include <QString>
#include <array>
#include <optional>

namespace lintbrook {

// The five tabs, in tab-bar order.
enum class AppTab { orphans, cleanup, duplicates, diskUsage, security };

inline constexpr std::array<AppTab, 5> kAllTabs{AppTab::orphans, AppTab::cleanup, AppTab::duplicates,
                                                AppTab::diskUsage, AppTab::security};

// The tab's title ("Disk Usage"), also its raw value.
[[nodiscard]] QString title(AppTab tab);
// The tab's symbol name.
[[nodiscard]] QString icon(AppTab tab);
// The tab whose title is exactly `rawValue` (case-sensitive), if any.
[[nodiscard]] std::optional<AppTab> appTabFromRawValue(const QString& rawValue);

} // namespace lintbrook
