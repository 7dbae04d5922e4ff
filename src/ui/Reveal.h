#pragma once

#include <QString>
#include <functional>

namespace lintbrook::ui {

// Shows `path` selected in a file-manager window. Linux: the file manager's
// org.freedesktop.FileManager1.ShowItems over D-Bus, falling back to opening the parent folder
// when no file manager answers. macOS: the Finder. Never blocks the window. Does nothing for a
// path that is not absolute (a pseudo-path names no file).
void revealInFileManager(const QString& path);

// Tests replace the reveal with a recorder; an empty function restores the real one.
void setRevealHandlerForTesting(std::function<void(const QString&)> handler);

} // namespace lintbrook::ui
