#!/usr/bin/env bash
# Installs what the build needs (Debian packages), builds the default preset
# and runs the demo: a generated bass-heavy clip through every module at the
# user's stored settings (or the defaults), with a summary per module.
# The settings store is the user's own and is left as it is.
#
#   scripts/demo.sh                   outputs in build/default/demo
#   scripts/demo.sh --out-dir DIR     outputs in DIR
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-packages.sh

cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"

args=("$@")
if ((${#args[@]} == 0)); then args=(--out-dir build/default/demo); fi
exec build/default/bin/sonquet-host demo "${args[@]}"
