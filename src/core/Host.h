#pragma once

#include <QHash>
#include <QString>

namespace lintbrook {

// Where the program looks for things outside itself: the user's home folder and the prefix under
// which every absolute system path (application folders, /Library/..., tool paths such as
// /usr/bin/du) is resolved. The app always uses the default Host; tests and lintbrook-scan build
// one that points into a fake home and a fake system tree.
class Host {
public:
    // The process default: the platform's home folder (honours $HOME) and no root prefix,
    // unless a tool replaced it with useAsDefault().
    Host();
    Host(QString home, QString root);

    // Makes this host the process default (lintbrook-scan --home/--root, the screenshot tool).
    // Call before any scanner exists; the app itself never does.
    void useAsDefault() const;

    [[nodiscard]] const QString& home() const { return m_home; }
    [[nodiscard]] const QString& root() const { return m_root; }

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

private:
    QString m_home;
    QString m_root;
    QHash<QString, QString> m_xdg;
};

} // namespace lintbrook
