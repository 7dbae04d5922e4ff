#!/usr/bin/env bash
# `cmake --install` of the build folder $1 into a temporary prefix: exactly the expected files,
# each of them valid for the desktop tools that read them.
#   check_install.sh BUILD_DIR APP_ID
set -euo pipefail
build="$1" id="$2"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

sizes=(16 22 24 32 48 64 128 256 512)
expected=(
  bin/lintbrook
  bin/lintbrook-scan
  libexec/lintbrook/lintbrook-trash-helper
  "share/polkit-1/actions/$id.trash.policy"
  "share/applications/$id.desktop"
  "share/metainfo/$id.metainfo.xml"
  "share/icons/hicolor/scalable/apps/$id.svg"
  share/man/man1/lintbrook.1.gz
  share/man/man1/lintbrook-scan.1.gz
  share/doc/lintbrook/copyright
  share/doc/lintbrook/changelog.gz
)
for size in "${sizes[@]}"; do expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png"); done

# Nothing missing and nothing else (no test programs, build tools or libraries).
diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort) ||
  fail "installed files differ from the expected list (< expected, > installed)"

for program in lintbrook lintbrook-scan; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program is not executable"
done

# The Trash helper lies where the app looks for it, beside bin/ in libexec/lintbrook/, and the
# polkit action that gives its password prompt a text names exactly that program.
helper="$prefix/libexec/lintbrook/lintbrook-trash-helper"
[ -x "$helper" ] || fail "the Trash helper is not executable"
policy="$prefix/share/polkit-1/actions/$id.trash.policy"
python3 -c 'import sys, xml.etree.ElementTree as t; t.parse(sys.argv[1])' "$policy" ||
  fail "$id.trash.policy is not well-formed XML"
grep -qF "<action id=\"$id.trash\">" "$policy" || fail "the polkit action is not $id.trash"
grep -qF "<annotate key=\"org.freedesktop.policykit.exec.path\">$helper</annotate>" "$policy" ||
  fail "the polkit action does not name the installed helper $helper"

desktop="$prefix/share/applications/$id.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $id.desktop"
grep -qx 'Name=Lintbrook' "$desktop" || fail "the desktop entry is not named Lintbrook"
grep -qx "Icon=$id" "$desktop" || fail "the desktop entry does not name the icon $id"
exec_name="$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")"
[ -x "$prefix/bin/$exec_name" ] || fail "Exec=$exec_name is not an installed program"

metainfo="$prefix/share/metainfo/$id.metainfo.xml"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects $id.metainfo.xml"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "the metainfo does not launch $id.desktop"
# The screenshots it shows are the ones in the source tree.
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
shots="$(sed -n 's|.*<image>.*/\(docs/screenshots/[^<]*\)</image>.*|\1|p' "$metainfo")"
[ -n "$shots" ] || fail "the metainfo shows no screenshot"
for shot in $shots; do
  [ -f "$source_dir/$shot" ] || fail "the metainfo shows $shot, which is not in the source tree"
done

# Each bitmap has the size its folder promises (PNG width and height: bytes 17-24, big-endian).
for size in "${sizes[@]}"; do
  png="$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png"
  read -r w h < <(od -An -tu1 -j16 -N8 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  [ "$w" = "$size" ] && [ "$h" = "$size" ] || fail "$(basename "$(dirname "$(dirname "$png")")") icon is ${w}x${h}"
done

# Manual pages: well-formed for man, and the tool's one documents its options.
for page in lintbrook lintbrook-scan; do
  warnings="$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$prefix/share/man/man1/$page.1.gz" 2>&1 >/dev/null)"
  [ -z "$warnings" ] || fail "man warns about $page.1: $warnings"
done
page="$(zcat "$prefix/share/man/man1/lintbrook-scan.1.gz")"
for option in home root help version; do
  grep -qF -- "\\-\\-$option" <<<"$page" || fail "lintbrook-scan.1 does not document --$option"
done
echo "install layout test passed"
