#pragma once

#include <QString>

namespace lintbrook {

// The two profiles the program speaks for. (Not "linux": GNU C++ predefines that as a macro.)
enum class Platform { macos, linuxDesktop };

// The platform this build runs on.
#ifdef Q_OS_MACOS
inline constexpr Platform kThisPlatform = Platform::macos;
#else
inline constexpr Platform kThisPlatform = Platform::linuxDesktop;
#endif

// Texts that name a part of the desktop ("the Finder", "System Settings"), which differ by
// platform. Every view and check takes them from here rather than choosing with an #ifdef of its
// own.
enum class PlatformWord {
    revealInFileManager, // the button and tooltip that show a path in the file manager
    loginItemsHint,      // where a legacy login-items file is looked at
};

// `word` as `platform` says it; empty where that platform has nothing to name, and the text is
// then left out.
[[nodiscard]] QString platformWord(PlatformWord word, Platform platform = kThisPlatform);

} // namespace lintbrook
