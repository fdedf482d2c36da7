#!/usr/bin/env bash
# Runs the Win32 host test under Wine, one process per phase, and ends with
# one "N passed, N failed" line summing them all. Between saving and loading
# the settings the Wine server is left to exit, so it writes the registry out
# and the loading process starts on what the saving one left; `wine reg
# query` shows what quit stored.
#
#   tests/plugin/win32/run_host_test.sh HOST_TEST.exe sonquet.dll
#
# The Wine prefix is the one scripts/wine-run.sh uses.
set -uo pipefail  # no -e: a failing phase is counted, and the next one runs

if (($# != 2)); then
  echo "usage: $0 HOST_TEST.exe sonquet.dll" >&2
  exit 2
fi
exe=$1
dll=$2
root="$(cd "$(dirname "$0")/../../.." && pwd)"
wine_run="${root}/scripts/wine-run.sh"
# shellcheck source=scripts/lib.sh
source "${root}/scripts/lib.sh"
# For wineserver, which must find the prefix's server.
sonquet_wine_environment "${sonquet_test_wineprefix}"

passed=0
failed=0
summary_pattern='^([0-9]+) passed, ([0-9]+) failed$'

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

run_phase() {
  local phase=$1 output status line counted=0
  output=$("${wine_run}" "${exe}" "${dll}" "${phase}")
  status=$?
  while IFS= read -r line; do
    line=${line%$'\r'}
    if [[ ${line} =~ ${summary_pattern} ]]; then
      passed=$((passed + BASH_REMATCH[1]))
      failed=$((failed + BASH_REMATCH[2]))
      counted=1
      echo "${phase}: ${line}"
    elif [[ -n ${line} ]]; then
      echo "${line}"
    fi
  done <<<"${output}"
  if ((!counted)); then
    echo "FAIL ${phase}: ended without its counts (exit status ${status})"
    failed=$((failed + 1))
  elif ((status != 0)) && [[ ${output} != *"FAIL "* ]]; then
    echo "FAIL ${phase}: exit status ${status} with no failed check"
    failed=$((failed + 1))
  fi
}

# A line of `reg query` output: the value's name, type and data.
has_value() {  # has_value OUTPUT NAME DATA
  grep -qE "^[[:space:]]+$2[[:space:]]+REG_DWORD[[:space:]]+$3\$" <<<"$1"
}

for phase in descriptors processing dialogs about settings-save; do run_phase "${phase}"; done

wineserver -w
key='HKCU\Software\Mirelund\Orvenna\Plugins\sonquet'
stored=$("${wine_run}" reg query "${key}" | tr -d '\r')
# What the save phase's quit stored: Peaking (7) at 1 kHz, 6 dB, Q 2.5.
check "reg query: frequency 1000" has_value "${stored}" frequency 0x3e8
check "reg query: gain 6" has_value "${stored}" gain 0x6
check "reg query: q 250" has_value "${stored}" q 0xfa
check "reg query: type 7" has_value "${stored}" type 0x7

for phase in settings-load settings-planted; do run_phase "${phase}"; done

echo "${passed} passed, ${failed} failed"
((failed == 0))
