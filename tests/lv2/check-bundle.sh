#!/usr/bin/env bash
# lv2_validate finds no error in the bundle, and lv2info lists each of the
# four plug-ins and its ports exactly as documented, with nothing on
# standard error.
#
#   check-bundle.sh BUNDLE EXPECTED_LV2INFO
set -euo pipefail

bundle=$1 expected=$2
for program in lv2_validate sord_validate lv2info; do
  if ! command -v "$program" >/dev/null; then
    echo "SKIP: $program is not installed (scripts/install-packages.sh installs it)"
    exit 77
  fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

lv2_validate "$bundle"/*.ttl >"$work/validate" 2>&1 || { cat "$work/validate"; exit 1; }
if ! grep -q "^Found 0 errors" "$work/validate"; then
  echo "lv2_validate reported errors:"
  cat "$work/validate"
  exit 1
fi

export LV2_PATH
LV2_PATH=$(dirname "$bundle")
for plugin in bass-boost-mono bass-boost-stereo variable-filters-mono variable-filters-stereo; do
  # The bundle path names the build folder; the rest must not change.
  lv2info "urn:sonquet:$plugin" 2>"$work/err" | sed "s|$bundle|BUNDLE|g" >>"$work/out"
  if [[ -s $work/err ]]; then
    echo "lv2info wrote to standard error for $plugin:"
    cat "$work/err"
    exit 1
  fi
done
# lv2info lists a port's types in no fixed order: each is put on a line of
# its own, in sorted order, before the comparison.
sorted_types() {
  awk '
    function flush(  i, j, t) {
      for (i = 2; i <= n; i++) {
        t = types[i]
        for (j = i - 1; j >= 1 && types[j] > t; j--) types[j + 1] = types[j]
        types[j + 1] = t
      }
      for (i = 1; i <= n; i++) print "\t\tType: " types[i]
      n = 0
    }
    /^\t\tType:/ { flush(); types[++n] = $2; next }
    n && /^\t\t +http/ { types[++n] = $1; next }
    { flush(); print }
    END { flush() }' "$1" >"$2"
}
sorted_types "$expected" "$work/expected"
sorted_types "$work/out" "$work/actual"
diff -u "$work/expected" "$work/actual"
