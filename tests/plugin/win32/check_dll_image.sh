#!/usr/bin/env bash
# Checks the built sonquet.dll as a file, with the cross binutils' objdump, on
# the build machine: what a player relies on before it runs any of its code.
# It runs nothing Windows, so it also runs where Wine cannot run the DLL (a
# 32-bit DLL on a kernel without IA-32 execution).
#
#   - the image format: PE32 for the 32-bit DLL, PE32+ for the 64-bit one;
#   - one export, undecorated `OrvennaGetDSPModule`, and no name-less one;
#   - imports from system DLLs only (the list of descriptors_phase.cpp);
#   - dialog resources 101 and 102, language 1033, and no other dialog, with
#     exactly the bytes the build wrote from the templates (dialog_N.bin);
#   - PE32: every __stdcall function of the library (decorated @N) pops its
#     N bytes of arguments (`ret $N`), and the two dialog procedures, DLGPROCs,
#     are among them with N = 16.
# Ends with one "N passed, N failed" line.
#
#   check_dll_image.sh OBJDUMP sonquet.dll PE32|PE32+ RESOURCE_FOLDER
set -uo pipefail  # no -e: a failed check is counted, and the next one runs

if (($# != 4)); then
  echo "usage: $0 OBJDUMP sonquet.dll PE32|PE32+ RESOURCE_FOLDER" >&2
  exit 2
fi
objdump=$1
dll=$2
format=$3
resources=$4

passed=0
failed=0
check() {  # check DESCRIPTION COMMAND...
  local what=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    echo "FAIL ${what}"
    failed=$((failed + 1))
  fi
}
equal() {  # equal DESCRIPTION ACTUAL EXPECTED
  if [[ "$2" == "$3" ]]; then
    passed=$((passed + 1))
  else
    echo "FAIL $1: '$2', expected '$3'"
    failed=$((failed + 1))
  fi
}

if ! headers=$("${objdump}" -p "${dll}"); then
  echo "FAIL ${objdump} -p ${dll}"
  echo "0 passed, 1 failed"
  exit 1
fi

# Format.
magic=$(awk '$1 == "Magic" { print $3; exit }' <<<"${headers}")
equal "optional header magic" "${magic}" "(${format})"

# Exports: the counts of both tables, then the names.
export_count=$(awk '/Export Address Table[ \t]+[0-9a-f]+$/ && !seen++ { print $NF }' <<<"${headers}")
name_count=$(awk '/\[Name Pointer\/Ordinal\] Table[ \t]+[0-9a-f]+$/ { print $NF; exit }' <<<"${headers}")
export_names=$(awk '/^\[Ordinal\/Name Pointer\] Table/ { on = 1; next }
                    on && /^\t\[/ { print $NF; next }
                    on { exit }' <<<"${headers}")
equal "exported functions" "${export_count}" "00000001"
equal "exported names" "${name_count}" "00000001"
equal "the export" "${export_names}" "OrvennaGetDSPModule"

# Imports.
allowed=" advapi32.dll comctl32.dll gdi32.dll kernel32.dll msvcrt.dll user32.dll "
imports=$(awk '/^\tDLL Name: / { print tolower($3) }' <<<"${headers}")
check "imports at all" test -n "${imports}"
for name in ${imports}; do
  check "imports only system libraries: ${name}" test "${allowed/ ${name} /}" != "${allowed}"
done

# Dialog resources. objdump prints the resource tree by indentation: type
# entries after 3 spaces, names after 5, languages after 7, leaves after 8.
dialogs=$(awk '
  /^[0-9a-f]+ +Entry: ID: / {
    match($0, /^[0-9a-f]+ +/)
    depth = RLENGTH - length($1)
    id = $4
    sub(",", "", id)
    if (depth == 3) type = id; else if (depth == 5) name = id; else if (depth == 7) lang = id
  }
  /^[0-9a-f]+ +Leaf: Addr: / && type == "0x000005" {
    gsub(",", "")
    print name, lang, $4, $6
  }' <<<"${headers}" | while read -r id lang address size; do
  echo $((id)) $((lang)) $((address)) $((size))
done)
equal "dialog resources (id language)" "$(awk '{ print $1, $2 }' <<<"${dialogs}" | tr '\n' ' ')" \
  "101 1033 102 1033 "
# A leaf's address is relative to the image base; .rsrc maps it to the file.
read -r rsrc_address rsrc_offset < <("${objdump}" -h "${dll}" | awk '$2 == ".rsrc" { print $4, $6 }')
image_base=$(awk '$1 == "ImageBase" { print $2 }' <<<"${headers}")
while read -r id _ address size; do
  [[ -n "${id}" ]] || continue
  offset=$((address - (0x${rsrc_address} - 0x${image_base}) + 0x${rsrc_offset}))
  check "dialog resource ${id} bytes equal dialog_${id}.bin" \
    cmp -s <(tail -c +$((offset + 1)) "${dll}" | head -c "${size}") "${resources}/dialog_${id}.bin"
done <<<"${dialogs}"

# __stdcall: the callee pops the arguments, so every return is `ret $N`.
if [[ "${format}" == PE32 ]]; then
  stdcall=$("${objdump}" -t "${dll}" |
    awk '$NF ~ /^__ZN7sonquet.*@[0-9]+$/ && /\(sec +[1-9]/ { print $NF }')
  for procedure in BoostDialogCallback FilterDialogCallback; do
    check "${procedure} is __stdcall with 16 bytes of arguments" \
      grep -qE "${procedure}E.*@16\$" <<<"${stdcall}"
  done
  for symbol in ${stdcall}; do
    returns=$("${objdump}" -d --no-show-raw-insn --disassemble="${symbol}" "${dll}" |
      awk '$2 == "ret" || $2 == "retw" || $2 == "retl" { print $2, $3 }' | sort -u)
    equal "returns of ${symbol}" "${returns}" "ret \$0x$(printf '%x' "${symbol##*@}")"
  done
fi

echo "${passed} passed, ${failed} failed"
((failed == 0))
