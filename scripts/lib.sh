# shellcheck shell=bash
# Sourced by the scripts: what more than one of them does. Running commands
# as root, adding a foreign architecture to dpkg, finding out whether this
# machine runs 32-bit x86 programs, the Wine environment and prefix, and
# where a program loaded our libraries from.

# The checkout this file belongs to.
sonquet_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Runs a command as root: through sudo when the user is not root.
as_root() {
  if [[ $(id -u) -eq 0 ]]; then "$@"; else sudo "$@"; fi
}

# Lets apt fetch packages of a foreign architecture (i386, armel): adds it to
# dpkg's list when missing and refreshes apt's lists, which then name it.
sonquet_add_architecture() {  # ARCHITECTURE
  if ! dpkg --print-foreign-architectures | grep -qx "$1"; then
    as_root dpkg --add-architecture "$1"
    as_root apt-get update
  fi
}

# Some kernels are built without IA-32 execution: every i386 ELF fails with
# "Exec format error", Wine's 32-bit loader /usr/lib/wine/wine and the `wine`
# wrapper (which execs it) included. There Wine runs through its 64-bit loader
# alone, in a win64 prefix, and 32-bit Windows programs cannot run at all.
#
# SONQUET_IA32=no (or yes) skips the probe and decides it: `SONQUET_IA32=no
# scripts/check.sh win64 win32` tries here what such a machine does.

# Sets SONQUET_IA32 to yes or no and SONQUET_IA32_WHY to the reason, and
# exports both, so the scripts and tests started from here decide alike.
sonquet_ia32_detect() {
  case "${SONQUET_IA32:-}" in
    yes | no)
      SONQUET_IA32_WHY="${SONQUET_IA32_WHY:-set by SONQUET_IA32}"
      export SONQUET_IA32 SONQUET_IA32_WHY
      return 0
      ;;
    "") ;;
    *)
      echo "SONQUET_IA32 is yes or no, not '${SONQUET_IA32}'" >&2
      exit 2
      ;;
  esac
  # A static i386 program of 93 bytes that exits with status 7 through
  # int 0x80, written where the build writes (a temporary folder may be
  # mounted noexec).
  local folder="${sonquet_root}/build"
  mkdir -p "${folder}"
  local probe
  probe="$(mktemp "${folder}/.ia32-probe.XXXXXX")"
  printf '%b' \
    '\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00' \
    '\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08\x34\x00\x00\x00' \
    '\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00\x00\x00\x00\x00' \
    '\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08' \
    '\x5d\x00\x00\x00\x5d\x00\x00\x00\x05\x00\x00\x00\x00\x10\x00\x00' \
    '\x31\xdb\xb3\x07\x31\xc0\x40\xcd\x80' >"${probe}"
  chmod +x "${probe}"
  local status=0 message
  message="$( (exec "${probe}") 2>&1)" || status=$?
  rm -f "${probe}"
  if ((status == 7)); then
    SONQUET_IA32=yes
    SONQUET_IA32_WHY="a static i386 program runs"
  else
    SONQUET_IA32=no
    message="${message%%$'\n'*}"
    message="${message##*: cannot execute binary file: }"
    SONQUET_IA32_WHY="a static i386 program fails with status ${status}${message:+, ${message}}"
  fi
  export SONQUET_IA32 SONQUET_IA32_WHY
}

# Detects, and says in one line what was found and what follows from it,
# unless a script that started this one has said it already.
sonquet_ia32_report() {
  sonquet_ia32_detect
  if [[ -n "${SONQUET_IA32_SAID:-}" ]]; then return 0; fi
  export SONQUET_IA32_SAID=1
  if [[ "${SONQUET_IA32}" == yes ]]; then
    echo "32-bit x86 programs run here (${SONQUET_IA32_WHY}): Wine runs 32- and 64-bit programs"
  else
    echo "32-bit x86 programs cannot run here (${SONQUET_IA32_WHY}):" \
      "Wine runs through its 64-bit loader alone, and no 32-bit Windows program is run"
  fi
}

# Sets the array sonquet_wine to the command that runs a Windows program:
# the `wine` wrapper where 32-bit programs run, as Debian's Wine is used
# everywhere else; otherwise the 64-bit loader itself, in a win64 prefix.
sonquet_wine_command() {
  sonquet_ia32_detect
  if [[ "${SONQUET_IA32}" == yes ]]; then
    # shellcheck disable=SC2034  # for the sourcing script
    sonquet_wine=(wine)
  else
    export WINELOADER=/usr/lib/wine/wine64 WINEARCH=win64
    # shellcheck disable=SC2034
    sonquet_wine=("${WINELOADER}")
  fi
}

# Installs Wine, and any packages named, when missing. wine32 (i386) only
# where it can run; then it must be there before a prefix is made, or the
# prefix's 32-bit side stays unusable.
sonquet_install_wine() {
  sonquet_ia32_detect
  local packages=(wine wine64)
  if [[ "${SONQUET_IA32}" == yes ]]; then
    packages+=(wine32:i386)
    sonquet_add_architecture i386
  fi
  "${sonquet_root}/scripts/install-packages.sh" "${packages[@]}" "$@"
}

# The prefix the Windows test suites run in.
# shellcheck disable=SC2034  # for the sourcing script
sonquet_test_wineprefix="${SONQUET_WINEPREFIX:-${sonquet_root}/build/wine-prefix}"

# Exports the environment Wine runs in with PREFIX: quiet, and no Mono or
# Gecko installers, which nothing here needs (either may be set beforehand);
# and sets sonquet_wine (sonquet_wine_command).
sonquet_wine_environment() {  # PREFIX
  export WINEPREFIX="$1"
  export WINEDEBUG="${WINEDEBUG:--all}"
  export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
  sonquet_wine_command
}

# Makes PREFIX afresh, for Wine's graphics DRIVER (null draws nothing and
# needs no X server), and leaves its environment exported.
sonquet_make_wine_prefix() {  # PREFIX DRIVER
  sonquet_wine_environment "$1"
  rm -rf "$1"
  mkdir -p "$(dirname "$1")"
  "${sonquet_wine[@]}" wineboot --init >/dev/null 2>&1
  "${sonquet_wine[@]}" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d "$2" /f >/dev/null
}

# Says, one line each, which of our libraries a run under LD_DEBUG=libs did
# not load from FOLDER, judging by its loader logs; fails when any.
sonquet_not_loaded_from() {  # FOLDER LOADER_LOG...
  local folder=$1 library status=0
  shift
  # grep reads the files itself: behind a pipe, grep -q's early exit could
  # kill the writer with SIGPIPE, which pipefail turns into a failure.
  for library in libsonquet.so libsonquet_platform.so; do
    if ! grep -q "calling init: ${folder}/${library}\$" "$@"; then
      echo "${library} not loaded from ${folder}"
      status=1
    fi
  done
  return "${status}"
}
