#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build folder given as the first argument into a temporary prefix, then checks
# the installed files, the desktop entry (desktop-file-validate), `velmax-cli --help` when the
# command line was built, and that the installed velmax keeps its settings in the user's
# configuration folder rather than beside itself. velmax runs on the offscreen platform with
# USB selected and the port closed, so it sends nothing; SIGTERM closes it the normal way.
set -euo pipefail
build="$1"
work="$(mktemp -d)"
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

for file in bin/velmax bin/norvane-sim share/applications/velmax.desktop \
  share/icons/hicolor/scalable/apps/velmax.svg share/doc/velmax/README.md.gz \
  share/doc/velmax/json.md.gz share/doc/velmax/registers.md share/metainfo/velmax.metainfo.xml \
  share/doc/velmax/LICENSE share/doc/velmax/copyright share/doc/velmax/changelog.gz share/man/man1/velmax.1.gz \
  share/man/man1/norvane-sim.1.gz; do
  [ -e "$prefix/$file" ] || fail "$file was not installed"
done
# Every manual page reads as one: a NAME section, the version filled in.
for page in "$prefix"/share/man/man1/*.1.gz; do
  gzip -dc "$page" | grep -q '^\.SH NAME' || fail "$page has no NAME section"
  if gzip -dc "$page" | grep -q '@VELMAX'; then fail "$page keeps a placeholder"; fi
done

# The Python module, where the Python of such a prefix (the user's base, ~/.local) finds it.
if [ -e "$build/python/velmax/__init__.py" ]; then
  python="$(sed -n 's/^VELMAX_PYTHON_EXECUTABLE:INTERNAL=//p; s/^Python_EXECUTABLE:FILEPATH=//p' \
    "$build/CMakeCache.txt" | head -n 1)"
  python="${python:-python3}"
  (cd "$work" && PYTHONUSERBASE="$prefix" PYTHONPATH= "$python" -c \
    'import velmax, sys; assert velmax.__file__.startswith(sys.argv[1]), velmax.__file__' \
    "$prefix/") || fail "the installed module velmax is not found under the prefix"
  # Its distribution record holds the version the module and the programs hold.
  (cd "$work" && PYTHONUSERBASE="$prefix" PYTHONPATH= "$python" -c \
    'import importlib.metadata as m, velmax, sys
assert m.version("velmax") == velmax.__version__ == sys.argv[1], (m.version("velmax"), velmax.__version__)' \
    "$("$prefix/bin/norvane-sim" --version | cut -d" " -f2)") ||
    fail "the installed module's record and version differ from the programs'"
else
  echo "Python module not built: its check skipped"
fi
desktop-file-validate "$prefix/share/applications/velmax.desktop" || fail "desktop entry"
if command -v appstreamcli >/dev/null 2>&1; then
  appstreamcli validate --no-net "$prefix/share/metainfo/velmax.metainfo.xml" >/dev/null ||
    fail "AppStream metadata"
fi
# --version prints and ends, without a display or a window.
for program in velmax velmax-cli norvane-sim; do
  [ -e "$prefix/bin/$program" ] || continue
  version="$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= "$prefix/bin/$program" --version)" ||
    fail "$program --version"
  [ "$version" = "$program $("$prefix/bin/norvane-sim" --version | cut -d" " -f2)" ] ||
    fail "$program --version printed '$version'"
done
grep -q '^Name\[zh_CN\]=' "$prefix/share/applications/velmax.desktop" || fail "no Chinese name"
grep -q '^Categories=.*Electronics;' "$prefix/share/applications/velmax.desktop" ||
  fail "not in Electronics"

if [ -e "$build/cli/velmax-cli" ]; then
  [ -x "$prefix/bin/velmax-cli" ] || fail "velmax-cli was built but not installed"
  "$prefix/bin/velmax-cli" --help >/dev/null || fail "velmax-cli --help"
  [ -e "$prefix/share/bash-completion/completions/velmax-cli" ] || fail "no bash completion"
  bash -n "$prefix/share/bash-completion/completions/velmax-cli" || fail "bash completion"
else
  echo "velmax-cli not built: its check skipped"
fi

# The installed velmax: settings in $XDG_CONFIG_HOME/Norvane, nothing beside the executable.
config="$work/config/Norvane"
mkdir -p "$config"
printf '[Main]\nCommInterface=2\nIPAddr=127.0.0.1\nBroadcastAddr=127.255.255.255\n' \
  >"$config/app.ini"
XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work" HOME="$work" QT_QPA_PLATFORM=offscreen \
  "$prefix/bin/velmax" >"$work/velmax.log" 2>&1 &
pid=$!
# Its lock file shows it running from its settings folder (the window is built by then).
for _ in $(seq 1 600); do
  [ -e "$config/app.ini.lock" ] && break
  kill -0 "$pid" 2>/dev/null || { cat "$work/velmax.log" >&2; fail "velmax ended at start"; }
  sleep 0.05
done
[ -e "$config/app.ini.lock" ] || fail "velmax did not take its settings folder within 30 s"
kill -TERM "$pid"
wait "$pid" || fail "velmax closed with status $?"
pid=""
grep -q '^\[Lua\]' "$config/app.ini" || fail "the settings were not saved in $config"
[ ! -e "$prefix/bin/app.ini" ] || fail "app.ini written beside the installed executable"
[ ! -e "$prefix/bin/LuaUser1.lua" ] || fail "a script file beside the installed executable"
echo "install checks passed"
