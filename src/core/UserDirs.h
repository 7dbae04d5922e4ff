#pragma once

#include "core/Host.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>

namespace lintbrook {

// The personal folders the scans read.
enum class UserFolder { downloads, documents, desktop, videos, music, pictures };

// Where the user's personal folders are. On macOS their fixed English names below the home
// ("Movies" for the videos). On Linux the folders named in $XDG_CONFIG_HOME/user-dirs.dirs, which
// the desktop writes in the user's language ("$HOME/Téléchargements"); a folder the file does
// not name, or a file that is missing or cannot be read, gives the English default ("Videos" for
// the videos).
//
// A folder that is the home itself (how a user turns one off) or lies outside it is not scanned:
// walking it would offer the whole home, or someone else's files, as one personal folder.
class UserDirs {
public:
    // The folders of `host`'s home under its profile; on Linux the file is read once, here.
    [[nodiscard]] static UserDirs of(const Host& host);

    // The Linux folders for `home` from the text of a user-dirs.dirs file; nullopt: no file.
    // Each line is read as the shell reads `XDG_<NAME>_DIR=<value>`: double or single quotes,
    // backslash escapes, "$HOME" (or "${HOME}") only at the start; a value that needs more of the
    // shell (another variable, a command), or that is relative, leaves that folder at its default.
    [[nodiscard]] static UserDirs parse(const std::optional<QByteArray>& text, const QString& home);

    // The folder, absolute and clean; nullopt when it is not scanned.
    [[nodiscard]] const std::optional<QString>& path(UserFolder folder) const;
    // The folder as the user knows it ("~/Téléchargements"); empty when it is not scanned.
    [[nodiscard]] QString shown(UserFolder folder) const;
    // The folder below the home without "~/" ("Téléchargements"); empty when it is not scanned.
    [[nodiscard]] QString relative(UserFolder folder) const;

private:
    QString m_home;
    std::array<std::optional<QString>, 6> m_paths;
};

} // namespace lintbrook
