#include "core/DpkgDatabase.h"

namespace lintbrook {

DpkgDatabase DpkgDatabase::load(const Host&, Contents, std::stop_token) {
    return {};
}

bool DpkgDatabase::owns(const QString& absolutePath) const {
    return m_ownedPaths.contains(absolutePath);
}

} // namespace lintbrook
