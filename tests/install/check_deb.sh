#!/usr/bin/env bash
# `cpack -G DEB` of the build folder $1: the package holds the installed files under /usr, its
# Depends were computed from the shared libraries, and lintian reports no errors.
#   check_deb.sh BUILD_DIR APP_ID
set -euo pipefail
build="$1" id="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack failed"; }
debs=("$work"/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made ${#debs[@]} packages"
deb="${debs[0]}"

dpkg-deb --info "$deb"
[ "$(dpkg-deb --field "$deb" Package)" = lintbrook ] || fail "the package is not named lintbrook"
depends="$(dpkg-deb --field "$deb" Depends)"
# The libraries the programs link: only dpkg-shlibdeps knows these package names and versions.
depends_names="$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/[ |].*//')"
for package in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6dbus6 libqt6svg6 libplist3; do
  grep -qxF "$package" <<<"$depends_names" || fail "Depends lacks $package: $depends"
done

[ "$(dpkg-deb --field "$deb" Recommends)" = pkexec ] || fail "the package does not recommend pkexec"

contents="$(dpkg-deb --contents "$deb" | awk '{print $6}')"
for file in ./usr/bin/lintbrook ./usr/bin/lintbrook-scan "./usr/share/applications/$id.desktop" \
            "./usr/share/metainfo/$id.metainfo.xml" "./usr/share/icons/hicolor/scalable/apps/$id.svg" \
            "./usr/share/icons/hicolor/48x48/apps/$id.png" ./usr/share/man/man1/lintbrook-scan.1.gz \
            ./usr/share/doc/lintbrook/copyright ./usr/libexec/lintbrook/lintbrook-trash-helper \
            "./usr/share/polkit-1/actions/$id.trash.policy"; do
  grep -qx -- "$file" <<<"$contents" || fail "the package lacks $file"
done

# The polkit action names the helper where the package puts it, whatever prefix the build used.
dpkg-deb --fsys-tarfile "$deb" | tar -xO "./usr/share/polkit-1/actions/$id.trash.policy" |
  grep -qF '<annotate key="org.freedesktop.policykit.exec.path">/usr/libexec/lintbrook/lintbrook-trash-helper</annotate>' ||
  fail "the packaged polkit action does not name /usr/libexec/lintbrook/lintbrook-trash-helper"

# lintian exits non-zero on errors; keep its full report in the test log.
report="$(lintian --tag-display-limit 0 --display-info "$deb" 2>&1)" || true
echo "$report"
if grep -q '^E: ' <<<"$report"; then fail "lintian reports errors"; fi
echo "package test passed"
