#pragma once

#include "core/Host.h"

#include <QString>
#include <QStringList>

namespace lintbrook {

// Where a bare program name is looked for: a session (a menu entry, autostart, the user's
// crontab) puts the user's ~/.local/bin and ~/bin first, as Debian's ~/.profile does; the service
// manager and the system cron use the system folders only.
enum class SearchPath { session, system };

// The path on the real system of the file `program` names (an absolute path, a path relative to
// the folder the command starts in, or a bare name looked for along `search`), cleaned but with
// its links kept; empty when no file is found for it. Read through the host's root.
[[nodiscard]] QString resolveProgram(const QString& program, SearchPath search, const Host& host);

// `command` split as a shell or the service manager splits it: blanks separate words, single
// and double quotes group, a backslash takes the next character as it is.
[[nodiscard]] QStringList splitCommandWords(const QString& command);

} // namespace lintbrook
