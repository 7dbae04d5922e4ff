#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace lintbrook {

// A freedesktop.org desktop entry (`.desktop` file): the keys of its [Desktop Entry] group.
// Files are read through the hostile-file readers (regular files only, bounded).
class DesktopEntry {
public:
    // nullopt when the file cannot be read or has no [Desktop Entry] group.
    [[nodiscard]] static std::optional<DesktopEntry> read(const QString& path);
    [[nodiscard]] static std::optional<DesktopEntry> parse(const QByteArray& text);

    // The unlocalised value of `key` with the string escapes (\s \n \t \r \\) resolved; empty
    // when absent.
    [[nodiscard]] QString value(const QString& key) const;
    [[nodiscard]] bool contains(const QString& key) const { return m_values.contains(key); }
    // "true" (or "1", as older files write it) → true; anything else → false.
    [[nodiscard]] bool isTrue(const QString& key) const;

private:
    QHash<QString, QString> m_values;
};

// `Exec` split into its arguments by the desktop-entry quoting rules (double quotes with
// \" \` \$ \\ inside), with the field codes (%f %F %u %U %i %c %k ...) dropped and %% kept as %.
[[nodiscard]] QStringList splitExec(const QString& exec);

// What an `Exec` line starts: its first argument after an `env VAR=value ...` prefix. For
// `flatpak run [options] <id>` the program is `flatpak` and `flatpakApp` (when given) gets
// <id>. Empty when the line names nothing.
[[nodiscard]] QString execProgram(const QString& exec, QString* flatpakApp = nullptr);

// The same for a command already split into its arguments (a systemd ExecStart=, a cron job).
[[nodiscard]] QString programOf(const QStringList& arguments, QString* flatpakApp = nullptr);

} // namespace lintbrook
