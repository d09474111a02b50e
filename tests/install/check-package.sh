#!/usr/bin/env bash
# Checks a built Debian package of Varnex: the control data (name, architecture, the
# dependencies dpkg-shlibdeps found for Qt 6, libharu, libpng and libudev), the file list, and
# the program unpacked into a throwaway root, run with a fresh HOME.
# Usage: check-package.sh PACKAGE.deb
set -euo pipefail
DEB=$1
fail() { echo "check-package: $*" >&2; exit 1; }
[[ $(dpkg-deb -f "$DEB" Package) == varnex ]] || fail "package name"
[[ $(dpkg-deb -f "$DEB" Architecture) == "$(dpkg --print-architecture)" ]] || fail "architecture"
depends=$(dpkg-deb -f "$DEB" Depends)
for lib in libqt6core6 libqt6gui6 libqt6widgets6 libqt6serialport6 libqt6printsupport6 \
  libhpdf libpng16 libudev1 libssl3 qt6-qpa-plugins; do
  grep -q "\b$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
# No maintainer scripts.
ctrl=$(mktemp -d)
root=$(mktemp -d)
trap 'rm -rf "$ctrl" "$root"' EXIT
dpkg-deb -e "$DEB" "$ctrl"
extra=$(cd "$ctrl" && ls | grep -v -x -e control -e md5sums || true)
[[ -z "$extra" ]] || fail "maintainer files: $extra"

files=$(dpkg-deb -c "$DEB" | awk '{print $6}')
for f in ./usr/bin/vrx ./usr/share/varnex/local.ini ./usr/share/varnex/Language.ini \
  ./usr/share/varnex/Language-de.ini \
  ./usr/share/applications/org.example.Varnex.desktop \
  ./usr/share/metainfo/org.example.Varnex.metainfo.xml \
  ./usr/share/icons/hicolor/scalable/apps/org.example.Varnex.svg \
  ./usr/share/man/man1/vrx.1.gz ./usr/share/bash-completion/completions/vrx \
  ./usr/share/doc/varnex/99-varnex.rules ./usr/share/doc/varnex/copyright \
  ./usr/share/doc/varnex/changelog.gz ./usr/lib/systemd/user/varnex-collect.service; do
  grep -q -x -F "$f" <<<"$files" || fail "missing $f"
done

dpkg -x "$DEB" "$root"
mkdir -p "$root/home"
version=$(env -u VRX_HOME -u XDG_DATA_HOME HOME="$root/home" "$root/usr/bin/vrx" --version)
[[ $version == "vrx (Varnex) "* ]] || fail "vrx --version printed '$version'"
[[ -f "$root/home/.local/share/varnex/Language.ini" ]] || fail "program directory not seeded"
grep -q '^ExecStart=/usr/bin/vrx collect$' "$root/usr/lib/systemd/user/varnex-collect.service" ||
  fail "the collector's service does not run /usr/bin/vrx"
env -u VRX_HOME HOME="$root/home" "$root/usr/bin/vrx" help >/dev/null || fail "vrx help"
# The window starts as the menu starts it (Exec=vrx %f, no file) and keeps running.
status=0
env -u VRX_HOME HOME="$root/home" QT_QPA_PLATFORM=offscreen timeout 5 "$root/usr/bin/vrx" \
  >/dev/null 2>&1 || status=$?
[[ $status == 124 ]] || fail "the window did not stay up (exit status $status)"
echo "check-package: ok ($(basename "$DEB"): Depends: $depends)"
