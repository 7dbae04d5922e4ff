#pragma once

#include "core/Host.h"

#include <QString>

namespace lintbrook {

// Texts that name a part of the desktop ("the Finder"), which differ by profile. Every view takes
// them from here rather than choosing with an #ifdef of its own.
enum class PlatformWord {
    revealInFileManager, // the button and tooltip that show a path in the file manager
};

// `word` as `profile` says it.
[[nodiscard]] QString platformWord(PlatformWord word, Profile profile = kPlatformProfile);

} // namespace lintbrook
