#!/usr/bin/env bash
# Installs the build into a scratch DESTDIR and checks what an installation lays out: the
# program, the default program directory, the desktop entry and AppStream metadata (validated),
# the icons, the man page, the bash completion and the udev rule example; then the installed
# program runs with a fresh HOME and seeds its program directory.
# Usage: check-install.sh BUILD_DIR
set -euo pipefail
BUILD=$1
ROOT=$(mktemp -d)
trap 'rm -rf "$ROOT"' EXIT
DESTDIR="$ROOT/dest" cmake --install "$BUILD" --prefix /usr >/dev/null
D="$ROOT/dest/usr"
ID=org.example.Varnex
fail() { echo "check-install: $*" >&2; exit 1; }

for f in bin/vrx share/varnex/local.ini share/varnex/Language.ini share/varnex/Language-de.ini \
  share/varnex/pdf_Company_Logo.png \
  share/applications/$ID.desktop share/metainfo/$ID.metainfo.xml \
  share/icons/hicolor/scalable/apps/$ID.svg share/icons/hicolor/48x48/apps/$ID.png \
  share/icons/hicolor/256x256/apps/$ID.png share/man/man1/vrx.1.gz \
  share/bash-completion/completions/vrx share/doc/varnex/99-varnex.rules \
  lib/systemd/user/varnex-collect.service; do
  [[ -e "$D/$f" ]] || fail "missing $f"
done
# Nothing of the tests or the simulator goes into an installation.
extra=$(cd "$D" && find . -type f |
  grep -v -e '^./bin/vrx$' -e '^./share/' -e '^./lib/systemd/user/varnex-collect.service$' || true)
[[ -z "$extra" ]] || fail "unexpected files: $extra"

desktop-file-validate "$D/share/applications/$ID.desktop"
grep -q '^Exec=vrx %f$' "$D/share/applications/$ID.desktop" || fail "Exec does not take a file"
grep -q '^MimeType=text/csv;$' "$D/share/applications/$ID.desktop" || fail "no text/csv"
appstreamcli validate --no-net "$D/share/metainfo/$ID.metainfo.xml"
grep -q '@' <(grep -o 'version="[^"]*"' "$D/share/metainfo/$ID.metainfo.xml") &&
  fail "release version not filled in"
man --warnings -l "$D/share/man/man1/vrx.1.gz" 2>&1 >/dev/null | grep . && fail "man page warnings"
bash -n "$D/share/bash-completion/completions/vrx"
# Every command has its place in the man page and in the completion.
for c in info download monitor setup report ports stats verify archive history collect; do
  zcat "$D/share/man/man1/vrx.1.gz" | grep -q "^\.B $c\$" || fail "man page lacks $c"
  grep -q "^ *$c)" "$D/share/bash-completion/completions/vrx" || fail "completion lacks $c"
done

# The collector's user service runs the installed program; systemd's own check where systemd is
# (a copy naming the program in DESTDIR, which is where it is now; no manual page lookup).
UNIT="$D/lib/systemd/user/varnex-collect.service"
grep -q '^ExecStart=/usr/bin/vrx collect$' "$UNIT" || fail "the service does not run /usr/bin/vrx"
grep -q '^WantedBy=default.target$' "$UNIT" || fail "the service is not wanted by default.target"
if command -v systemd-analyze >/dev/null; then
  mkdir -p "$ROOT/unit"
  sed "s|^ExecStart=/usr/bin/vrx|ExecStart=$D/bin/vrx|" "$UNIT" >"$ROOT/unit/varnex-collect.service"
  systemd-analyze verify --man=no "$ROOT/unit/varnex-collect.service" ||
    fail "systemd-analyze verify refuses the service"
else
  echo "check-install: systemd-analyze not found, the service file is not verified"
fi

# The installed program from its installed place, a fresh HOME, no program directory given.
HOME_DIR="$ROOT/home"
mkdir -p "$HOME_DIR"
version=$(cd "$ROOT" && env -u VRX_HOME -u XDG_DATA_HOME HOME="$HOME_DIR" "$D/bin/vrx" --version)
[[ $version == "vrx (Varnex) "* ]] || fail "vrx --version printed '$version'"
for f in local.ini Language.ini Language-de.ini pdf_Company_Logo.png; do
  cmp -s "$D/share/varnex/$f" "$HOME_DIR/.local/share/varnex/$f" || fail "$f not seeded"
done
# An upgrade: a program directory seeded by an older version, whose language file lacks the
# newest texts and holds one the user changed, and no German file yet.
SEEDED="$HOME_DIR/.local/share/varnex"
sed -e '/^\[Statistics\]/,$d' -e 's/^MSG1 = .*/MSG1 = Found the fridge logger./' \
  "$D/share/varnex/Language.ini" > "$SEEDED/Language.ini"
rm "$SEEDED/Language-de.ini"
env -u VRX_HOME -u XDG_DATA_HOME HOME="$HOME_DIR" "$D/bin/vrx" --version >/dev/null
grep -q '^STAT1 = Statistics$' "$SEEDED/Language.ini" || fail "newer texts not added on upgrade"
grep -q '^MSG1 = Found the fridge logger.$' "$SEEDED/Language.ini" || fail "user's text lost"
cmp -s "$D/share/varnex/Language-de.ini" "$SEEDED/Language-de.ini" || fail "new file not seeded"
env -u VRX_HOME HOME="$HOME_DIR" "$D/bin/vrx" help ports | grep -q '^Usage: vrx ports' ||
  fail "vrx help ports"
echo "check-install: ok"
