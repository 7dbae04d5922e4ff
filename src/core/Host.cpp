/*
 * Resolves home, system and XDG paths against a home folder and a root prefix, both of which can
 * point into a fake tree. A default-constructed Host copies the process-wide default if one was
 * set, and otherwise reads the environment; the copy is taken at construction, so useAsDefault
 * does not alter hosts that already exist. Both setters drop a value they do not accept, so a
 * lookup then falls back as if the variable were unset.
 */
#include "core/Host.h"

#include "core/FileAccess.h"

#include <QDir>
#include <optional>

namespace lintbrook {

namespace {
// The size check keeps "/" itself from becoming an empty string.
QString withoutTrailingSlash(QString path) {
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}
std::optional<Host>& processDefault() {
    static std::optional<Host> host;
    return host;
}

} // namespace

Host::Host() {
    if (const std::optional<Host>& chosen = processDefault()) {
        m_home = chosen->m_home;
        m_root = chosen->m_root;
        m_xdg = chosen->m_xdg;
        m_session = chosen->m_session;
        m_profile = chosen->m_profile;
    } else {
        m_home = withoutTrailingSlash(QDir::homePath());
        // An unset variable reads as an empty string, which is not an absolute path, so nothing is
        // stored for it.
        for (const char* variable : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME"})
            setXdgVariable(QLatin1String(variable), qEnvironmentVariable(variable));
        for (const char* variable : {"XDG_CURRENT_DESKTOP", "XDG_CONFIG_DIRS"})
            setSessionVariable(QLatin1String(variable), qEnvironmentVariable(variable));
    }
}

void Host::useAsDefault() const {
    processDefault() = *this;
}

// A root of "/" is stored as empty, because system() simply prepends it and "/usr" would otherwise
// become "//usr".
Host::Host(QString home, QString root)
    : m_home(withoutTrailingSlash(std::move(home)))
    , m_root(root == QLatin1String("/") ? QString() : withoutTrailingSlash(std::move(root))) {}

QString Host::xdgFolder(const QString& variable, const QString& defaultSuffix) const {
    return hasXdgVariable(variable) ? m_xdg.value(variable) : inHome(defaultSuffix);
}

QString Host::xdgFolderInHome(const QString& variable, const QString& defaultSuffix) const {
    const QString folder = xdgFolder(variable, defaultSuffix);
    return isInside(folder, m_home) ? folder : inHome(defaultSuffix);
}

bool Host::hasXdgVariable(const QString& variable) const {
    return m_xdg.contains(variable);
}

// A relative value is invalid by the convention and ignored, as programs ignore it.
void Host::setXdgVariable(const QString& variable, const QString& value) {
    if (QDir::isAbsolutePath(value))
        m_xdg.insert(variable, withoutTrailingSlash(QDir::cleanPath(value)));
    else
        m_xdg.remove(variable);
}

void Host::setSessionVariable(const QString& variable, const QString& value) {
    if (value.isEmpty())
        m_session.remove(variable);
    else
        m_session.insert(variable, value);
}

QString Host::system(const QString& absolutePath) const {
    return m_root + absolutePath;
}

QString Host::hostPath(const QString& realPath) const {
    if (isInside(realPath, m_home))
        return realPath;
    return system(realPath);
}

QString Host::realPathOf(const QString& path) const {
    // The added slash keeps a root of /tmp/r from matching /tmp/rest/x, while /tmp/r/usr/bin/du
    // becomes /usr/bin/du. A path equal to the root comes back unchanged.
    if (!m_root.isEmpty() && path.startsWith(m_root + QLatin1Char('/')))
        return path.mid(m_root.size());
    return path;
}

} // namespace lintbrook
