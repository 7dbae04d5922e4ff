# `cpack -G DEB` in the build folder: a Debian package of everything `cmake --install` lays out,
# installed under /usr, with Depends computed from the programs' shared libraries.
set(CPACK_PACKAGE_NAME lintbrook)
set(CPACK_PACKAGE_VENDOR "Lintbrook developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${LINTBROOK_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "find reclaimable disk space and audit an account for security risks")
set(CPACK_PACKAGE_DESCRIPTION [=[Lintbrook is a desktop utility for one user's own account. It finds
what uninstalled applications left behind, very large files, old downloads,
caches and duplicate files, shows a folder tree's sizes as a sunburst chart,
and audits the account for persistence mechanisms and security risks
(start-up items, scheduled jobs, listening ports, SSH keys, browser
extensions). Nothing is deleted outright: a chosen item is moved to the
Trash or marked safe.
The package also holds lintbrook-scan, which runs one scan without a window
and prints its results as JSON lines.]=])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${LINTBROOK_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${LINTBROOK_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Security tab asks for an administrator's password through pkexec to move an item the user may
# not change into the user's Trash; without it only that step is missing.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS pkexec)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

include(CPack)
