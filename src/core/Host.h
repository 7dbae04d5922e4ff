#pragma once

#include <QHash>
#include <QString>

namespace lintbrook {

// Whose places and conventions the program follows: the macOS text as written, or Linux's own
// (XDG base and user folders, the Linux places of persistence). The program follows its
// platform's; lintbrook-scan can choose either on any platform, so that tests pin both.
enum class Profile { macOS, Linux };

#ifdef Q_OS_MACOS
inline constexpr Profile kPlatformProfile = Profile::macOS;
#else
inline constexpr Profile kPlatformProfile = Profile::Linux;
#endif

// Where the program looks for things outside itself: the user's home folder and the prefix under
// which every absolute system path (application folders, /Library/..., tool paths such as
// /usr/bin/du) is resolved. The app always uses the default Host; tests and lintbrook-scan build
// one that points into a fake home and a fake system tree.
class Host {
public:
    using Profile = lintbrook::Profile;

    // The process default: the platform's home folder (honours $HOME) and no root prefix,
    // unless a tool replaced it with useAsDefault().
    Host();
    Host(QString home, QString root);

    // Makes this host the process default (lintbrook-scan --home/--root, the screenshot tool).
    // Call before any scanner exists; the app itself never does.
    void useAsDefault() const;

    [[nodiscard]] const QString& home() const { return m_home; }
    [[nodiscard]] const QString& root() const { return m_root; }
    // The platform's profile unless chosen otherwise.
    [[nodiscard]] Profile profile() const { return m_profile; }
    [[nodiscard]] bool isLinux() const { return m_profile == Profile::Linux; }
    void setProfile(Profile profile) { m_profile = profile; }

    // `absolutePath` ("/Applications", "/usr/bin/du") as seen through the root prefix.
    [[nodiscard]] QString system(const QString& absolutePath) const;

    // Where the real-system path `realPath` lies under this host: a path in the home as it is,
    // any other under the root prefix.
    [[nodiscard]] QString hostPath(const QString& realPath) const;
    // The reverse: the real-system path of `path` (the root prefix taken off).
    [[nodiscard]] QString realPathOf(const QString& path) const;

    // The home folder followed by `suffix` ("/Library/Caches").
    [[nodiscard]] QString inHome(const QString& suffix) const { return m_home + suffix; }

    // A base folder of the XDG base-directory convention: the value of `variable`
    // ("XDG_CONFIG_HOME") when it is an absolute path, as every desktop program reads it;
    // otherwise the home folder followed by `defaultSuffix` ("/.config"). The default Host takes
    // the variables from the process environment; a Host built for a fake home has none (the
    // caller's own would point into the real home) unless setXdgVariable gives them.
    [[nodiscard]] QString xdgFolder(const QString& variable, const QString& defaultSuffix) const;
    // Whether `variable` moved its folder away from the default one.
    [[nodiscard]] bool hasXdgVariable(const QString& variable) const;
    void setXdgVariable(const QString& variable, const QString& value);
    // The same base folder for what the program itself reads and writes there (its own data, the
    // user-dirs file): a variable that names a folder outside the home is ignored as well, so
    // nothing of the user's is kept in, or taken from, a place someone else may own.
    [[nodiscard]] QString xdgFolderInHome(const QString& variable, const QString& defaultSuffix) const;

    // A variable of the desktop session that is not a folder of its own: XDG_CURRENT_DESKTOP
    // ("ubuntu:GNOME") or XDG_CONFIG_DIRS (a list of folders). Empty when unset; the default Host
    // takes them from the process environment, one built for a fake home has none unless given.
    [[nodiscard]] QString sessionVariable(const QString& variable) const { return m_session.value(variable); }
    void setSessionVariable(const QString& variable, const QString& value);

private:
    QString m_home;
    QString m_root;
    Profile m_profile = kPlatformProfile;
    QHash<QString, QString> m_xdg;
    QHash<QString, QString> m_session;
};

} // namespace lintbrook
