#pragma once

#include "cleanup/CleanupItem.h"
#include "core/Command.h"
#include "core/Host.h"

#include <QList>
#include <QStringList>

// What the user's session starts is in use, however large or old it is: a program an autostart
// entry, a desktop entry (its Exec or TryExec), a systemd unit or a link in ~/.local/bin or ~/bin
// starts. Offering it would invite the user to break their own desktop.
namespace lintbrook::cleanup {

// The programs the session starts, as the Security tab resolves them (a bare name looked for in
// ~/.local/bin, ~/bin, then the system folders), each as found and, where links lead elsewhere,
// where it really lies. Reads files only; runs nothing. Linux places; empty on macOS.
[[nodiscard]] QStringList programsInUse(const Host& host, const ScanLimits& limits = {});

// `items` without those that are, or hold, a program in `inUse`.
[[nodiscard]] QList<CleanupItem> withoutProgramsInUse(QList<CleanupItem> items, const QStringList& inUse);

} // namespace lintbrook::cleanup
