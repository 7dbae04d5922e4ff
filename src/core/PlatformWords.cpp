/*
 * Turns a PlatformWord into display text by finding its row in a compile-time table and taking the
 * column that fits the profile.
 */
#include "core/PlatformWords.h"

#include "core/EnumTable.h"

#include <array>

namespace lintbrook {

namespace {

struct WordRow {
    PlatformWord value;
    const char* macOS;
    const char* linux_;
};

constexpr std::array<WordRow, 1> kWords{{
    {PlatformWord::revealInFileManager, "Reveal in Finder", "Show in File Manager"},
}};
static_assert(inDeclarationOrder(kWords));

} // namespace

QString platformWord(PlatformWord word, Profile profile) {
    const WordRow& row = rowOf(kWords, word);
    // Any profile other than macOS gets the linux_ text.
    return QString::fromUtf8(profile == Profile::macOS ? row.macOS : row.linux_);
}

} // namespace lintbrook
