#include "core/Host.h"

#include <QDir>
#include <optional>

namespace lintbrook {

namespace {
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
    } else {
        m_home = withoutTrailingSlash(QDir::homePath());
    }
}

void Host::useAsDefault() const {
    processDefault() = *this;
}

Host::Host(QString home, QString root)
    : m_home(withoutTrailingSlash(std::move(home)))
    , m_root(root == QLatin1String("/") ? QString() : withoutTrailingSlash(std::move(root))) {}

QString Host::system(const QString& absolutePath) const {
    return m_root + absolutePath;
}

} // namespace lintbrook
