#pragma once

#include "core/Command.h"

#include <QString>
#include <stop_token>

namespace lintbrook {
class Host;
}

namespace lintbrook::security {

// The TCP sockets listening on this machine, as `lsof -iTCP -sTCP:LISTEN -nP` prints them: a
// header line, then one line per socket and process with the command in field 1, the process id
// in field 2 and the address (NAME) before the closing "(LISTEN)".
// Runs lsof at /usr/sbin/lsof, or at /usr/bin/lsof (where Debian puts it) when that does not
// exist. Without either, the same text is built from /proc/net/tcp and /proc/net/tcp6 and the
// processes' open descriptors; a socket whose owner cannot be seen is left out, as lsof does.
// Empty when nothing can be read, or once `limits` end lsof (it is then killed).
[[nodiscard]] QString listeningSocketsReport(const Host& host, const ScanLimits& limits = {});

// The stand-in on its own: the same text from the /proc tree under `host`'s root.
[[nodiscard]] QString listeningSocketsFromProc(const Host& host, std::stop_token stop = {});

} // namespace lintbrook::security
