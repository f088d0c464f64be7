#!/usr/bin/env bash
# Packs the extension as a .vsix, the same bytes for the same inputs: the
# tree is copied into WORK, its npm packages installed there from the lock
# file (again only when the lock changes), bundled and packed by vsce, and
# the package written anew with its entries sorted, every date that of
# SOURCE_DATE_EPOCH (the commit's time when unset) and fixed modes.
#
#   package.sh OUT.vsix WORK [TARGET TOOL]
#
# With TARGET (linux-x64, win32-x64) and TOOL, the package is that
# platform's and carries TOOL in its bin/.
set -euo pipefail

if [ $# -ne 2 ] && [ $# -ne 4 ]; then
  echo "usage: $0 OUT.vsix WORK [TARGET TOOL]" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")/.." && pwd)
source_dir=$(cd "$here/../.." && pwd)
out=$1
mkdir -p "$2"
work=$(cd "$2" && pwd)
target=${3:-}
tool=${4:-}
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$source_dir" log -1 --format=%ct)
fi
export SOURCE_DATE_EPOCH
export TZ=UTC LC_ALL=C

tree=$work/tree
rm -rf "$tree"
mkdir -p "$tree"
cp -r "$here/package.json" "$here/package-lock.json" "$here/language-configuration.json" "$here/README.md" \
  "$here/.vscodeignore" "$here/src" "$here/scripts" "$here/syntaxes" "$tree/"
cp "$source_dir/LICENSE" "$tree/LICENSE"
if [ -n "$tool" ]; then
  mkdir -p "$tree/bin"
  cp "$tool" "$tree/bin/"
fi

# The packages, kept beside the tree and installed again only for a new lock.
modules=$work/node_modules
if ! cmp -s "$here/package-lock.json" "$modules/.lock-installed" 2> /dev/null; then
  rm -rf "$modules" "$work/install"
  mkdir -p "$work/install"
  cp "$here/package.json" "$here/package-lock.json" "$work/install/"
  (cd "$work/install" && npm ci --no-audit --no-fund --loglevel=error > /dev/null)
  mv "$work/install/node_modules" "$modules"
  cp "$here/package-lock.json" "$modules/.lock-installed"
fi
ln -s "$modules" "$tree/node_modules"

args=(--no-dependencies --allow-missing-repository --out "$work/vsce.vsix")
[ -n "$target" ] && args+=(--target "$target")
(cd "$tree" && node node_modules/@vscode/vsce/vsce package "${args[@]}" > "$work/vsce.log" 2>&1) ||
  { cat "$work/vsce.log" >&2; exit 1; }
/usr/bin/python3 "$here/scripts/repack.py" "$work/vsce.vsix" "$out.new"
mv "$out.new" "$out"
# Only the packages are kept for the next time.
rm -rf "$tree" "$work/vsce.vsix"
