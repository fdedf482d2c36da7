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
# lv2info lists the members of a set (a plug-in's data files and features,
# a port's types and properties, an enumeration's scale points) in no fixed
# order: each set is put one member a line, sorted, before the comparison.
# Which members, and everything else, must still match line for line.
sorted_sets() {
  awk '
    function flush(  i, j, t) {
      for (i = 2; i <= n; i++) {
        t = members[i]
        for (j = i - 1; j >= 1 && members[j] > t; j--) members[j + 1] = members[j]
        members[j + 1] = t
      }
      for (i = 1; i <= n; i++) print label members[i]
      n = 0
    }
    # "\tData URIs:   a" or "\t\tType:   a", then "\t      b" lines.
    /^\t(Data URIs|Optional Features|Required Features): +[^ ]/ ||
    /^\t\t(Type|Properties): +[^ ]/ {
      flush()
      label = $0
      sub(/: .*/, ": ", label)
      sub(/^[^:]*: +/, "")
      members[++n] = $0 ""
      indent = label
      sub(/[^\t].*/, "", indent)
      next
    }
    n && index($0, indent " ") == 1 && $0 ~ /^\t+ +[^ ]/ {
      sub(/^\t+ +/, "")
      members[++n] = $0 ""
      next
    }
    # "\t\tScale Points:", then one "\t\t\tvalue = \"label\"" a line.
    /^\t\tScale Points:$/ { flush(); print; label = ""; points = 1; next }
    points && /^\t\t\t/ { members[++n] = $0 ""; next }
    { flush(); points = 0; print }
    END { flush() }' "$1" >"$2"
}
sorted_sets "$expected" "$work/expected"
sorted_sets "$work/out" "$work/actual"
diff -u "$work/expected" "$work/actual"
