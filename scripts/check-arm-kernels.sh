#!/usr/bin/env bash
# Checks the ARM build of the per-sample path: every block loop instantiation
# (detail::FilterChannels<kernel, format, channels>, with whatever it inlines:
# RunPass, its step, the kernel sums) and every one-frame filter
# (FilterFrame<kernel, format, channels>) must call no function and use no VFP
# instruction. On the FPU-less target a stray double or a 64x64 multiply turns into a call to
# a soft-float or libgcc helper (__aeabi_dmul, __adddf3, __aeabi_lmul) once per
# sample.
#
#   scripts/check-arm-kernels.sh [build/arm]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/arm}
archive="${build}/dsp/libsonquet_dsp.a"
objdump=arm-linux-gnueabi-objdump
[[ -f "${archive}" ]] || { echo "check-arm-kernels: ${archive} not built" >&2; exit 1; }

listing=$(mktemp)
trap 'rm -f "${listing}"' EXIT
"${objdump}" -dr --no-show-raw-insn "${archive}" >"${listing}"

# Every kernel of both effects, in each sample format (the player's 16 bits,
# 24 bits, and a float chain's 24 bits with headroom), mono and stereo, must
# be found, with whichever error shapings it is built for: the values of
# dsp::Kernel, in order, and the format policies.
kernels=(kFiveTerm kSymmetric kBandpass kPeaking kLevel kSilence)
formats=(Pcm16 Pcm24 Headroom24)

awk -v kernels="${kernels[*]}" -v formats="${formats[*]}" '
  BEGIN {
    n = split(kernels, k, " ")
    split(formats, f, " ")
    for (i = 1; i <= n; ++i) for (j in f) for (ch = 1; ch <= 2; ++ch) want[(i - 1) "/" f[j] "/" ch] = 1
    # A call: bl or blx, with or without a condition (ble and blt are branches).
    call = "^bl(x)?(eq|ne|cs|hs|cc|lo|mi|pl|vs|vc|hi|ls|ge|lt|gt|le|al)?$"
    vfp = "^(v[a-z]+|f(ld|st|mul|add|sub|div|cpy|cmp|neg|abs|sqrt|si|to|mrx|mxr|mdrr|mrrd|mrs|msr)[a-z0-9.]*)$"
  }
  # Function header: "00000000 <mangled>:"
  /^[0-9a-f]+ <.*>:$/ {
    name = $2; sub(/^</, "", name); sub(/>:$/, "", name)
    inLoop = (name ~ /6detail(14FilterChannels|7RunPass)I/ || name ~ /3dsp11FilterFrameI/)
    if (inLoop) {
      ++functions
      # _ZN...14FilterChannelsILNS0_6KernelE<value>E[LNS0_12ErrorShapingE<value>E]
      #   NS0_<length><format>ELi<channels>EE...
      if (match(name, /14FilterChannelsILNS0_6KernelE[0-9]+E(LNS0_12ErrorShapingE[0-9]+E)?NS0_[0-9]+[A-Za-z0-9]+ELi[12]EE/)) {
        kernel = name; sub(/.*14FilterChannelsILNS0_6KernelE/, "", kernel); sub(/E.*/, "", kernel)
        format = name; sub(/.*ENS0_[0-9]+/, "", format); sub(/E.*/, "", format)
        ch = name; sub(/EE.*/, "", ch); sub(/.*ELi/, "", ch)
        delete want[kernel "/" format "/" ch]
      }
    }
    next
  }
  !inLoop { next }
  /R_ARM_(CALL|JUMP24|PC24|PLT32|THM_CALL|THM_JUMP24)/ {
    print "call relocation in " name ": " $0; ++bad; next
  }
  /^ +[0-9a-f]+:\t/ {
    split($0, parts, "\t"); mnemonic = parts[2]; sub(/ .*/, "", mnemonic)
    if (mnemonic ~ call) { print "call in " name ": " $0; ++bad }
    else if (mnemonic ~ vfp) { print "VFP instruction in " name ": " $0; ++bad }
    else if (mnemonic == "bx" && parts[3] !~ /^lr/) { print "indirect jump in " name ": " $0; ++bad }
  }
  END {
    for (missing in want) {
      split(missing, parts, "/")
      print "kernel not found: " k[parts[1] + 1] ", " parts[2] ", " parts[3] " channel(s)"; ++bad
    }
    if (functions == 0) { print "no per-sample symbols found"; ++bad }
    printf "check-arm-kernels: %d per-sample functions, %d problems\n", functions, bad
    exit bad > 0
  }
' "${listing}"
