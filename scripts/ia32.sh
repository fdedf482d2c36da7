# shellcheck shell=bash
# Sourced by the scripts that run Wine: whether this machine runs 32-bit x86
# programs, and the Wine loader that follows from it.
#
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
  local folder
  folder="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build"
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
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
      local sudo=""
      if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
      $sudo dpkg --add-architecture i386
      $sudo apt-get update
    fi
  fi
  "$(dirname "${BASH_SOURCE[0]}")/install-packages.sh" "${packages[@]}" "$@"
}
