#include "core/PlatformWords.h"

#include "core/EnumTable.h"

#include <array>

namespace lintbrook {

namespace {

struct WordRow {
    PlatformWord value;
    const char* macos;
    const char* linuxDesktop;
};

// The legacy login-items file is a macOS one: nothing on Linux reads it, and no Linux settings
// panel shows what it lists, so the hint is left out there.
constexpr std::array<WordRow, 2> kWords{{
    {PlatformWord::revealInFileManager, "Reveal in Finder", "Show in File Manager"},
    {PlatformWord::loginItemsHint, "Check System Settings > Login Items", ""},
}};
static_assert(inDeclarationOrder(kWords));

} // namespace

QString platformWord(PlatformWord word, Platform platform) {
    const WordRow& row = rowOf(kWords, word);
    return QString::fromUtf8(platform == Platform::macos ? row.macos : row.linuxDesktop);
}

} // namespace lintbrook
