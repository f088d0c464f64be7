#!/usr/bin/env bash
# The editor extension in a real editor: code-server (the editor's web
# build, pinned by code-server/package-lock.json) is installed from the npm
# registry into the work folder, the extension packed as the Linux package
# with this build's tool in it and installed there, and vscode_test.py
# drives the editor in headless Chromium on the embedded scenario's scripts.
# The install is kept in the work folder and done again only when the lock
# file changes. Without a prerequisite the test is skipped (status 77),
# except in CI (CI=true), where it fails.
#   vscode_test.sh SCENARIO_TOOL WORK_FOLDER
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../../.." && pwd)
missing=""
# Node.js 20 and npm come with the machine (the editor takes no other
# Node.js); the rest are Debian's packages that make deps installs.
for program in node npm; do
  command -v "$program" > /dev/null || missing="$missing $program"
done
command -v rg > /dev/null || missing="$missing ripgrep"
[ -x /usr/bin/chromium ] || missing="$missing chromium"
[ -x /usr/bin/chromedriver ] || missing="$missing chromium-driver"
/usr/bin/python3 -c 'import selenium' 2> /dev/null || missing="$missing python3-selenium"
# The editor's Kerberos module is built from source against these headers.
[ -f /usr/include/gssapi/gssapi.h ] || missing="$missing libkrb5-dev"
if [ -n "$missing" ]; then
  echo "missing:$missing (make deps installs the Debian packages among them)"
  if [ "${CI:-}" = true ]; then exit 1; fi
  exit 77
fi
tool=$(realpath "$1")
mkdir -p "$2"
work=$(cd "$2" && pwd)

# --- the editor ---------------------------------------------------------------
editor=$work/code-server
lock=$here/code-server/package-lock.json
if ! cmp -s "$lock" "$editor/.lock-installed" 2> /dev/null; then
  rm -rf "$editor"
  mkdir -p "$editor/tmp"
  cp "$here/code-server/package.json" "$lock" "$editor/"
  # The search module's install takes its program from this cache instead
  # of downloading it: Debian's ripgrep, packed as it looks for it.
  cache=$editor/tmp/vscode-ripgrep-cache-1.15.11
  mkdir -p "$cache"
  tar -czf "$cache/ripgrep-v13.0.0-10-x86_64-unknown-linux-musl.tar.gz" -C "$(dirname "$(command -v rg)")" rg
  start=$(date +%s%N)
  # The native modules' builds run as root here and fetch their headers
  # through npx, which must not ask.
  if ! (cd "$editor" && TMPDIR=$editor/tmp npm_config_unsafe_perm=true npm_config_yes=true \
        npm ci --no-audit --no-fund > "$work/code-server-install.log" 2>&1); then
    echo "FAILED: npm ci of code-server (see $work/code-server-install.log)"
    tail -n 30 "$work/code-server-install.log"
    exit 1
  fi
  ms=$(( ($(date +%s%N) - start) / 1000000 ))
  echo "code-server installed in $((ms / 1000)).$(printf %03d $((ms % 1000))) s, $(du -sm "$editor/node_modules" | cut -f 1) MB"
  cp "$lock" "$editor/.lock-installed"
else
  echo "code-server: the install of an earlier run"
fi

# --- the extension -------------------------------------------------------------
vsix=$work/scenario-script-linux-x64.vsix
"$source_dir/editors/vscode/scripts/package.sh" "$vsix" "$work/extension-build" linux-x64 "$tool" || exit 1

exec /usr/bin/python3 "$here/vscode_test.py" --editor "$editor/node_modules/.bin/code-server" \
  --vsix "$vsix" --tool "$tool" --work "$work/run"
