#!/bin/sh
# The language server in a real editor: Debian's Neovim, headless, loads
# the authors' guide's own configuration (written from the guide by the
# build as docs/scenario-tool.lua) and runs neovim_test.lua against
# `scenario-tool lsp` on the embedded scenario's scripts, the tool found on
# the PATH as a user has it. Without Neovim it is skipped (status 77),
# except in CI (CI=true).
#   neovim_test.sh SCENARIO_TOOL GUIDE_CONFIG WORK_FOLDER
here=$(cd "$(dirname "$0")" && pwd)
if ! command -v nvim > /dev/null; then
  echo "missing: neovim (make deps installs it)"
  if [ "$CI" = true ]; then exit 1; fi
  exit 77
fi
tool=$(realpath "$1")
config=$2
work=$3
rm -rf "$work"
mkdir -p "$work/home" "$work/bin" || exit 1
ln -s "$tool" "$work/bin/scenario-tool" || exit 1
"$tool" scripts --out "$work/scenario" > /dev/null || exit 1
# A home of its own: no configuration or plugin of the user is read.
HOME="$work/home" XDG_CONFIG_HOME="$work/home" XDG_DATA_HOME="$work/home" XDG_STATE_HOME="$work/home" \
PATH="$work/bin:$PATH" LSP_SCENARIO="$work/scenario" \
  timeout 120 nvim --headless --clean -u NONE -i NONE -n -c "luafile $config" -c "luafile $here/neovim_test.lua"
status=$?
cat "$work/home/esito.txt" 2> /dev/null
exit $status
