#!/usr/bin/env bash
# analyseplugin lists the four plug-ins and their ports exactly as
# documented, with nothing on standard error.
#
#   check-analyseplugin.sh LADSPA_LIBRARY EXPECTED
set -euo pipefail

library=$1 expected=$2
if ! command -v analyseplugin >/dev/null; then
  echo "SKIP: analyseplugin is not installed (scripts/install-packages.sh installs it)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
analyseplugin "$library" >"$work/out" 2>"$work/err"
if [[ -s $work/err ]]; then
  echo "analyseplugin wrote to standard error:"
  cat "$work/err"
  exit 1
fi
diff -u "$expected" "$work/out"
