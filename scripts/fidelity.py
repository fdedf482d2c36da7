#!/usr/bin/env python3
"""Measures what sonquet-host's 16-bit and 24-bit paths keep of a signal.

    scripts/fidelity.py noise    [HOST] [--bits 16|24] [--peers] [--case NAME]...
    scripts/fidelity.py silence  [HOST] [--bits 16|24] [--peers] [--case NAME]...
    scripts/fidelity.py tones    [HOST] [--bits 16|24] [--input-bits 16|24] [--peers] [--case NAME]...
    scripts/fidelity.py headroom [HOST] [--ladspa DIR] [--lv2 DIR]
    scripts/fidelity.py quiet    [HOST] [--ladspa DIR]
    scripts/fidelity.py model

HOST is a sonquet-host (default build/default/bin/sonquet-host), run with a
throwaway settings store. Each command prints a Markdown table, one row a
case (or a path):

- noise: white noise (Gaussian, -30 dBFS RMS) through the case, and in the
  steady state (past a quarter of N, the zero inputs that set the
  recursion to silence, and at least 0.1 s) for 1 s or N samples, whichever
  is longer (a narrow resonance's noise varies slowly), the output less the
  ideal: the filter of the case's own Q24 words run in double precision on
  the same input samples. Its RMS in dBFS, its mean in the output's LSBs,
  and "above rounding": its power over that of the ideal rounded to the
  output's grid (nearest, halves to even), in dB. 0 dB is a perfectly
  rounded output of the same words; a floored one is +6.0 dB.
- silence: 0.5 s of that noise then silence; N, and the samples from the
  last nonzero input to the first sample from which the output is 0 to the
  end of the file; the same for the ideal rounded to the output's grid,
  and the largest |output| from then on, in the output's LSBs.
- tones: whole-Hz tones from 20 Hz to 16 kHz (those below 0.45 of the
  rate), each at -50 dBFS, on exact bins of a 1 s window, for whole seconds
  (2, or more where a quarter of N is longer than 1 s), then silence; over
  the last second of tones, the output's mean (DC, in the output's LSBs) and the largest |measured - design| of the tones' gains there, in
  dB, over the tones the design passes at -40 dB or more (the Q24 words' own
  departure from the design, the same in both paths).
- headroom: float input above full scale (peaks of +12, +24 and +30 dBFS)
  through Bass Boost at its defaults, in float chains (the LADSPA plug-in in
  ffmpeg, the LV2 plug-in in lv2apply) and through `HOST process` into a
  float file; the output's peak and its largest departure from the ideal
  (on the input held within +24 dBFS, as a float chain holds it), in 24-bit
  steps.

- quiet: a 1 kHz sine at -90 dBFS in a float file, through Variable
  Filters at 0 dB by the 16-bit path, the 24-bit path and the LADSPA
  plug-in in ffmpeg: the output's distinct values, its 3rd and 5th
  harmonics against the fundamental and its RMS difference from the input
  (Hann window).
- model: the noise above rounding at 24 bits that the linear model of the
  arithmetic predicts (the "model" column of noise), over a grid of
  settings: its quantiles and the highest.

Every run of the host's own engine is checked against the arithmetic it
documents, replayed here on the case's Q24 words: x at 24-bit scale; acc =
the kernel's sum of products + k1 e1 + k2 e2; y = acc >> 24; e = acc's low 24
bits; after N zero inputs in a row, y and the histories set to 0. Any
sample that differs is reported on standard error, so the words (designed
here as the engine designs them) and the arithmetic are known to be the
ones measured.

--peers adds sox and ffmpeg rows where they have the same filter: sox's
bass/treble (slope 1), equalizer, lowpass/highpass (-2, Q) and ffmpeg's
lowshelf/highshelf (t=s, w=1), equalizer, lowpass/highpass (t=q), at the same
frequency, gain and Q, without dither (sox -D); their ideal is the same
design in double precision, unquantised. --peer-words runs sox's and
ffmpeg's biquad on the case's Q24 words instead, so the ideal is the
engine's.

Plain Python 3; sox and ffmpeg for --peers, ffmpeg and lv2apply (lilv-utils)
for headroom.
"""

import argparse
import cmath
import math
import os
import random
import struct
import subprocess
import sys
import tempfile
from array import array

ONE = 1 << 24  # a Q24 word's 1.0
NOISE_DBFS = -30.0
TONES_HZ = [20, 25, 31, 40, 50, 63, 80, 100, 125, 160, 200, 250, 315, 400, 500,
            1000, 2000, 4000, 8000, 16000]
TONE_DBFS = -50.0


class Case:
    """One module setting at one rate. kind is "bass-boost" or a Variable
    Filters type name."""

    def __init__(self, kind, rate, frequency=60, gain=15, q=1.0):
        self.kind, self.rate, self.frequency, self.gain, self.q = kind, rate, frequency, gain, q

    def options(self):
        if self.kind == "bass-boost":
            return ["--frequency", str(self.frequency), "--gain", str(self.gain)]
        return ["--module", "variable-filters", "--type", self.kind, "--frequency",
                str(self.frequency), "--gain", str(self.gain), "--q", str(self.q)]

    def setting(self):
        rate = f"{self.rate / 1000:g} kHz"
        if self.kind == "global-preamp":
            return f"global preamp {self.gain:+d} dB, {rate}"
        name = "Bass Boost" if self.kind == "bass-boost" else self.kind
        text = f"{name} {self.frequency} Hz"
        if self.kind not in ("lowpass", "highpass", "bandpass", "notch") or self.gain:
            text += f" {self.gain:+d} dB"
        if self.kind not in ("bass-boost", "lowshelf", "highshelf"):
            text += f" Q {self.q:g}"
        return f"{text}, {rate}"


CASES = {
    "defaults-44k1": Case("bass-boost", 44100),
    "bass-boost-96k": Case("bass-boost", 96000),
    "bass-boost-192k": Case("bass-boost", 192000),
    "bass-boost-30-cut-48k": Case("bass-boost", 48000, 30, -10),
    "bass-boost-20-96k": Case("bass-boost", 96000, 20, 15),
    "bass-boost-20-192k": Case("bass-boost", 192000, 20, 15),
    "bass-boost-20-384k": Case("bass-boost", 384000, 20, 15),
    "bass-boost-100-6-48k": Case("bass-boost", 48000, 100, 6),
    "lowpass-30-q10-96k": Case("lowpass", 96000, 30, 0, 10.0),
    "peaking-50-q30-96k": Case("peaking", 96000, 50, 24, 30.0),
    "peaking-2k5-cut-44k1": Case("peaking", 44100, 2500, -6, 0.7),
    "highpass-80-48k": Case("highpass", 48000, 80, 0, 0.71),
    "lowpass-5k-44k1": Case("lowpass", 44100, 5000, 0, 0.71),
    "highshelf-8k-48k": Case("highshelf", 48000, 8000, 6),
    "peaking-16k-q10-44k1": Case("peaking", 44100, 16000, 12, 10.0),
    "lowpass-20-384k": Case("lowpass", 384000, 20, 15, 0.71),
    "preamp-6-44k1": Case("global-preamp", 44100, 60, 6),
}


# --- The design, as the engine computes it (dsp/*_design.cpp): each
# operation rounded on its own in the order written, then each word
# truncated toward zero to Q24.

def float32(v):
    return struct.unpack("<f", struct.pack("<f", v))[0]


def stored_q(q):
    """The Q the host designs with: kept as hundredths, read back as the
    float nearest 0.01 times them (settings/settings_table.cpp)."""
    return float32(round(q * 100) * float32(0.01))


def design(case):
    """b0, b1, b2, a1, a2 of the double-precision design, as the kernel runs
    them (the words a type does not use replaced as its kernel replaces
    them)."""
    kind = case.kind
    if kind == "global-preamp":
        return [math.pow(10.0, case.gain * 0.05), 0.0, 0.0, 0.0, 0.0]
    w0 = (float(case.frequency) * 6.283185307179586) / float(case.rate)
    sn, cs = math.sin(w0), math.cos(w0)
    if kind in ("bass-boost", "lowshelf", "highshelf"):
        a = math.pow(10.0, case.gain * 0.025)
        ap, am = a + 1.0, a - 1.0
        apc, amc = ap * cs, am * cs
        bs = math.sqrt((a * a + 1.0) - am * am) * sn
        if kind == "highshelf":
            k = 1.0 / ((ap - amc) + bs)
            return [(((bs + amc) + ap) * a) * k, (((apc + am) * a) * -2.0) * k,
                    (((amc + ap) - bs) * a) * k, ((am - apc) * k) * 2.0, ((ap - amc) - bs) * k]
        k = 1.0 / ((bs + amc) + ap)
        apm = ap - amc
        return [((apm + bs) * a) * k, (((am - apc) * a) * 2.0) * k, ((apm - bs) * a) * k,
                ((apc + am) * k) * -2.0, ((amc + ap) - bs) * k]
    q = stored_q(case.q)
    q = q if q >= 0.1 else 1.0
    alpha = sn / (q * 2.0)
    if kind == "peaking":
        a = math.pow(10.0, case.gain * 0.025)
        u = alpha / a
        k = 1.0 / (u + 1.0)
        a1 = (cs * -2.0) * k
        return [((a * alpha) + 1.0) * k, a1, (1.0 - (a * alpha)) * k, a1, (1.0 - u) * k]
    v = math.pow(10.0, case.gain * 0.05)
    k = 1.0 / (alpha + 1.0)
    a1, a2 = (cs * -2.0) * k, (1.0 - alpha) * k
    if kind == "lowpass":
        b1 = (v * (1.0 - cs)) * k
        return [b1 * 0.5, b1, b1 * 0.5, a1, a2]
    if kind == "highpass":
        b1 = -((v * (cs + 1.0)) * k)
        b0 = b1 * -0.5
        return [b0, b1, b0, a1, a2]
    if kind == "bandpass":
        b0 = (v * k) * alpha
        return [b0, 0.0, -b0, a1, a2]
    b0 = v * k  # notch
    return [b0, v * a1, b0, a1, a2]


def to_q24(v):
    return max(-2 ** 31, min(2 ** 31 - 1, math.trunc(v * ONE)))


def words(case):
    """The Q24 words b0, b1, b2, a1, a2 as the kernel runs them."""
    b0, b1, b2, a1, a2 = (to_q24(t) for t in design(case)[:5])
    kind = case.kind
    if kind in ("lowpass", "highpass", "notch"):
        b2 = b0
    elif kind == "bandpass":
        b1, b2 = 0, -b0
    elif kind == "peaking":
        b1 = a1
    return [b0, b1, b2, a1, a2]


def recursive(case):
    return case.kind != "global-preamp"


def stable(w):
    a1, a2 = w[3], w[4]
    return abs(a2) < ONE and abs(a1) < ONE + a2


def zeros_to_silence(w):
    """N: 32 times a bound on the slowest pole's time constant, at least 64."""
    a1, a2 = w[3], w[4]
    pairs = [(2 * ONE, ONE - a2), (2 * ONE + a1, ONE + a1 + a2), (2 * ONE - a1, ONE - a1 + a2)]
    return max([64] + [-(-32 * n // m) for n, m in pairs])


def shaping(w):
    """(k1, k2): the earlier fractions a recursion with these words feeds
    back."""
    a1 = w[3]
    return (2, -1) if a1 < -ONE else (0, 1) if a1 > ONE else (1, 0)


def predicted_db(case, w, bits):
    """The noise above rounding that the linear model of the arithmetic
    predicts: each floor drops a fraction uniform on [0, 1) of y's unit
    (variance 1/12), shaped by 1 - k1 z^-1 - k2 z^-2 and then by the
    recursion 1 / (1 + a1 z^-1 + a2 z^-2), whose sum of squares is the gain;
    without a recursion the floor's mean counts too (1/3 over 1/12). The
    16-bit path adds its own floor to 16 bits, y's error being 256 times
    smaller there."""
    if not recursive(case):
        gain = 4.0
    else:
        k1, k2 = shaping(w)
        a1, a2 = w[3] / ONE, w[4] / ONE
        y1 = y2 = e1 = e2 = 0.0
        gain, e = 0.0, 1.0
        for _ in range(max(64, 4 * zeros_to_silence(w))):
            y = e - k1 * e1 - k2 * e2 - a1 * y1 - a2 * y2
            gain += y * y
            e2, e1, e = e1, e, 0.0
            y2, y1 = y1, y
    if bits == 16:
        gain = 4.0 + gain / 65536
    return 10 * math.log10(gain)


def engine(case, w, xs):
    """The documented integer arithmetic on x at 24-bit scale: y per sample,
    before the output's limit or floor."""
    b0, b1, b2, a1, a2 = w
    if not recursive(case):
        return [(b0 * x) >> 24 for x in xs]
    if not stable(w):
        return list(xs)
    k1, k2 = shaping(w)
    n = zeros_to_silence(w)
    x1 = x2 = y1 = y2 = e1 = e2 = run = 0
    out = []
    for x in xs:
        acc = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2 + k1 * e1 + k2 * e2
        acc = ((acc + 2 ** 63) % 2 ** 64) - 2 ** 63  # modulo 2^64
        y, e = acc >> 24, acc & (ONE - 1)
        run = min(run + 1, n) if x == 0 else 0
        if run == n:
            y = e = y1 = e1 = 0
        y = max(-2 ** 31, min(2 ** 31 - 1, y))
        x1, x2, y1, y2, e1, e2 = x, x1, y, y1, e, e1
        out.append(y)
    return out


def ideal(terms, xs, scale=1.0):
    """The filter b0..a2 (Q24 words with scale 2^-24, or a design with 1)
    in double precision."""
    b0, b1, b2, a1, a2 = (t * scale for t in terms)
    x1 = x2 = y1 = y2 = 0.0
    out = []
    for x in xs:
        y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
        x2, x1, y2, y1 = x1, x, y1, y
        out.append(y)
    return out


def response_db(terms, rate, f):
    b0, b1, b2, a1, a2 = terms
    z = cmath.exp(-1j * 2 * math.pi * f / rate)
    h = (b0 + b1 * z + b2 * z * z) / (1 + a1 * z + a2 * z * z)
    return 20 * math.log10(abs(h))


# --- Files: mono WAV, PCM 16 or 24 bits, or 32-bit float.

def write_wav(path, samples, rate, bits, fmt="pcm"):
    """samples: integers at the file's scale, or floats (full scale 1.0)
    for fmt "float"."""
    if fmt == "float":
        data, code, width = struct.pack(f"<{len(samples)}f", *samples), 3, 4
    elif bits == 16:
        data, code, width = array("h", samples).tobytes(), 1, 2
    else:
        wide = array("i", (s << 8 for s in samples)).tobytes()
        data = bytearray(3 * len(samples))
        for k in range(3):
            data[k::3] = wide[k + 1::4]
        code, width = 1, 3
    header = struct.pack("<4sI4s4sIHHIIHH4sI", b"RIFF", 36 + len(data), b"WAVE", b"fmt ", 16,
                         code, 1, rate, rate * width, width, 8 * width, b"data", len(data))
    with open(path, "wb") as f:
        f.write(header + bytes(data))


def read_wav(path):
    """(samples, bits, float?) of a mono or first-channel WAV: integers at
    the file's scale, or floats for a float file."""
    with open(path, "rb") as f:
        blob = f.read()
    pos, fmt = 12, None
    while pos + 8 <= len(blob):
        tag, size = struct.unpack_from("<4sI", blob, pos)
        body = blob[pos + 8:pos + 8 + size]
        if tag == b"fmt ":
            code, channels, _, _, align, bits = struct.unpack_from("<HHIIHH", body)
            if code == 0xFFFE:
                code = struct.unpack_from("<H", body, 24)[0]
            fmt = (code, channels, align, bits)
        elif tag == b"data" and fmt:
            code, channels, align, bits = fmt
            width = align // channels
            data = body[:len(body) - len(body) % align]
            if channels > 1:
                data = b"".join(data[i:i + width] for i in range(0, len(data), align))
            if code == 3:
                return list(array("f", data) if bits == 32 else array("d", data)), bits, True
            if width == 2:
                return list(array("h", data)), 16, False
            wide = bytearray(4 * (len(data) // 3))
            for k in range(3):
                wide[k + 1::4] = data[k::3]
            return [v >> 8 for v in array("i", wide)], 24, False
        pos += 8 + size + (size & 1)
    raise ValueError(f"{path}: no audio data")


# --- Runs.

def run_host(host, case, source, bits, work):
    out = os.path.join(work, "out.wav")
    env = dict(os.environ, SONQUET_REGISTRY=os.path.join(work, "store.sqlite3"))
    command = [host, "process", source, out, "--quiet", "--bits", str(bits)] + case.options()
    subprocess.run(command, check=True, env=env)
    return read_wav(out)[0]


def number(v):
    return repr(float(v))


def peer_effect(tool, case, terms=None):
    """sox's or ffmpeg's effect arguments for the case, or None. With terms,
    their biquad on those coefficients."""
    if terms is not None:
        b0, b1, b2, a1, a2 = (number(t) for t in terms)
        if tool == "sox":
            return ["biquad", b0, b1, b2, "1", a1, a2]
        return [f"biquad=a0=1:a1={a1}:a2={a2}:b0={b0}:b1={b1}:b2={b2}"]
    f, g, q = case.frequency, case.gain, number(stored_q(case.q))
    kind = "lowshelf" if case.kind == "bass-boost" else case.kind
    if tool == "sox":
        table = {"lowshelf": ["bass", str(g), str(f), "1s"],
                 "highshelf": ["treble", str(g), str(f), "1s"],
                 "peaking": ["equalizer", str(f), f"{q}q", str(g)],
                 "lowpass": ["lowpass", "-2", str(f), f"{q}q"],
                 "highpass": ["highpass", "-2", str(f), f"{q}q"]}
        effect = table.get(kind)
    else:
        shelf = f"f={f}:t=s:w=1:g={g}"
        table = {"lowshelf": f"lowshelf={shelf}", "highshelf": f"highshelf={shelf}",
                 "peaking": f"equalizer=f={f}:t=q:w={q}:g={g}",
                 "lowpass": f"lowpass=f={f}:t=q:w={q}:p=2",
                 "highpass": f"highpass=f={f}:t=q:w={q}:p=2"}
        effect = [table[kind]] if kind in table else None
    if effect and kind in ("lowpass", "highpass") and g != 0:
        return None  # theirs have no gain
    return effect


def run_peer(tool, effect, source, bits, work):
    out = os.path.join(work, f"{tool}.wav")
    if tool == "sox":
        command = ["sox", "-D", source, "-b", str(bits), out] + effect
    else:
        command = ["ffmpeg", "-v", "error", "-y", "-i", source, "-af", effect[0], "-c:a",
                   f"pcm_s{bits}le", out]
    subprocess.run(command, check=True)
    return read_wav(out)[0]


def check_engine(name, case, w, xs, ys, bits):
    """Reports where the host's output departs from the documented
    arithmetic on the words w."""
    model = engine(case, w, xs)
    limit = (1 << (bits - 1)) - 1
    for i, (y, m) in enumerate(zip(ys, model)):
        expected = m if bits == 24 else m >> 8
        expected = max(-limit - 1, min(limit, expected))
        if y != expected:
            print(f"fidelity.py: {name}: the engine's sample {i} is {y}, the documented "
                  f"arithmetic on the words b0..a2 = {w} gives {expected}", file=sys.stderr)
            return


def white_noise(rate, frames, bits, seed=1):
    rng = random.Random(seed)
    sigma = 10 ** (NOISE_DBFS / 20) * (1 << (bits - 1))
    limit = (1 << (bits - 1)) - 1
    return [max(-limit, min(limit, round(rng.gauss(0.0, sigma)))) for _ in range(frames)]


def db(power):
    return 10 * math.log10(power) if power > 0 else float("-inf")


def noise_figures(ys, exact, unit, window):
    """RMS of the error in dBFS, its mean in LSBs, its power above the ideal
    rounding in dB; ys in the output's LSBs, exact at 24-bit scale."""
    error = [ys[i] - exact[i] / unit for i in window]
    rounding = [round(exact[i] / unit) - exact[i] / unit for i in window]
    power = sum(e * e for e in error) / len(error)
    full = 1 << (24 - (8 if unit == 256 else 0) - 1)
    return (db(power) - 20 * math.log10(full), sum(error) / len(error),
            db(power) - db(sum(r * r for r in rounding) / len(rounding)))


def measure_noise(args, name, case, work):
    rate, bits, w = case.rate, args.bits, words(case)
    n = zeros_to_silence(w) if recursive(case) else 0
    warm, length = max(rate // 10, n // 4), max(rate, n)
    source = os.path.join(work, "noise.wav")
    xs = white_noise(rate, warm + length, bits)
    write_wav(source, xs, rate, bits)
    unit = 256 if bits == 16 else 1
    x24 = [x * unit for x in xs]
    window = range(warm, warm + length)
    rows = []
    ys = run_host(args.host, case, source, bits, work)
    check_engine(name, case, w, x24, ys, bits)
    exact = ideal(w, x24, 2.0 ** -24)
    rows.append(("sonquet", noise_figures(ys, exact, unit, window)))
    if args.peers or args.peer_words:
        terms = [t / ONE for t in w] if args.peer_words else None
        exact_design = exact if terms else ideal(design(case), x24)
        for tool in ("sox", "ffmpeg"):
            effect = peer_effect(tool, case, terms)
            if effect:
                ys = run_peer(tool, effect, source, bits, work)
                rows.append((tool, noise_figures(ys, exact_design, unit, window)))
    peak = max(abs(v) for v in exact) / (1 << 23)
    clipped = " (clips)" if peak >= 1.0 else ""
    model = f"{predicted_db(case, w, bits):+.1f}"
    return [f"| {name} | {case.setting()} | {path} | {bits} | {rms:.1f} | {mean:+.3f} | "
            f"{above:+.1f}{clipped} | {model if path == 'sonquet' else '—'} |"
            for path, (rms, mean, above) in rows]


def silent_from(ys, last):
    """Samples from `last` to the first of the zeros that end ys."""
    end = len(ys)
    while end > last + 1 and ys[end - 1] == 0:
        end -= 1
    return end - last if end < len(ys) else None


def measure_silence(args, name, case, work):
    rate, bits, w = case.rate, args.bits, words(case)
    n = zeros_to_silence(w) if recursive(case) else 0
    burst = rate // 2
    xs = white_noise(rate, burst, bits) + [0] * (n + 2 * rate)
    last = max(i for i, x in enumerate(xs) if x != 0)
    source = os.path.join(work, "burst.wav")
    write_wav(source, xs, rate, bits)
    rows = []
    unit = 256 if bits == 16 else 1
    x24 = [x * unit for x in xs]
    ys = run_host(args.host, case, source, bits, work)
    check_engine(name, case, w, x24, ys, bits)
    # The ideal, rounded to the output's grid, and what the output still
    # holds once that is silent.
    rounded = [round(e / unit) for e in ideal(w, x24, 2.0 ** -24)]
    quiet = silent_from(rounded, last)
    residue = max((abs(y) for y in ys[last + quiet:]), default=0) if quiet else None
    rows.append(("sonquet", silent_from(ys, last)))
    if args.peers:
        for tool in ("sox", "ffmpeg"):
            effect = peer_effect(tool, case)
            if effect:
                rows.append((tool, silent_from(run_peer(tool, effect, source, bits, work), last)))
    def span(k):
        return (f"{k} ({1000 * k / rate:.0f} ms)" if k is not None
                else f"not by the file's end, {len(xs) - last} samples")

    out = []
    for path, k in rows:
        ours = path == "sonquet"
        shown = f"{n} ({1000 * n / rate:.0f} ms)" if ours and n else "—"
        extra = f"{span(quiet)} | {residue}" if ours else "— | —"
        out.append(f"| {name} | {case.setting()} | {path} | {bits} | {shown} | {span(k)} | "
                   f"{extra} |")
    return out


def tones(rate):
    return [f for f in TONES_HZ if f < 0.45 * rate]


def tone_signal(rate, seconds):
    """The tones for whole seconds then 1 s of silence, full scale 1.0."""
    table = [math.sin(2 * math.pi * n / rate) for n in range(rate)]
    amplitude = 10 ** (TONE_DBFS / 20)
    rng = random.Random(1)
    phases = [rng.randrange(rate) for _ in tones(rate)]
    out = []
    for n in range(seconds * rate):
        out.append(amplitude * sum(table[(f * n + p) % rate] for f, p in zip(tones(rate), phases)))
    return out + [0.0] * rate


def bin_of(samples, f, rate):
    step = cmath.exp(-2j * math.pi * f / rate)
    turn, total = 1 + 0j, 0j
    for n, x in enumerate(samples):
        if n % 4096 == 0:
            turn = cmath.exp(-2j * math.pi * f * n / rate)
        total += x * turn
        turn *= step
    return total


def measure_tones(args, name, case, work):
    rate, bits = case.rate, args.bits
    input_bits = args.input_bits or bits
    scale = 1 << (input_bits - 1)
    # The last whole second of the tones is measured, once the filter has
    # settled: past a quarter of N and the first second.
    w = words(case)
    settle = -(-zeros_to_silence(w) // (4 * rate)) if recursive(case) else 1
    seconds = max(1, settle) + 1
    xs = [max(-scale, min(scale - 1, round(v * scale))) for v in tone_signal(rate, seconds)]
    source = os.path.join(work, "tones.wav")
    write_wav(source, xs, rate, input_bits)
    terms = design(case)
    runs = [("sonquet", run_host(args.host, case, source, bits, work))]
    if args.peers:
        for tool in ("sox", "ffmpeg"):
            effect = peer_effect(tool, case)
            if effect:
                runs.append((tool, run_peer(tool, effect, source, bits, work)))
    window = slice((seconds - 1) * rate, seconds * rate)
    xw = xs[window]
    out = []
    for path, ys in runs:
        yw = ys[window]
        dc = sum(yw) / rate
        # The output's unit over the input's, for the gains.
        ratio = 2.0 ** (bits - input_bits)
        worst = (0.0, 0)
        for f in tones(rate):
            if response_db(terms, rate, f) < -40.0:  # those measure the noise
                continue
            yk, xk = bin_of(yw, f, rate), bin_of(xw, f, rate) * ratio
            gain = 20 * math.log10(abs(yk) / abs(xk)) if abs(yk) > 0 else float("-inf")
            departure = gain - response_db(terms, rate, f)
            if abs(departure) > abs(worst[0]):
                worst = (departure, f)
        out.append(f"| {name} | {case.setting()} | {path} | {input_bits} | {bits} | {dc:+.3f} | "
                   f"{worst[0]:+.3f} at {worst[1]} Hz |")
    return out


def measure_headroom(args, work):
    """Float input above full scale through Bass Boost at its defaults: the
    LADSPA plug-in in ffmpeg, the LV2 plug-in in lv2apply (float chains),
    and the host into a float file."""
    rate, case = 48000, Case("bass-boost", 48000, 60, 15)
    w = words(case)
    rows = []
    for peak_db, f in ((12.0, 50), (24.0, 1000), (30.0, 1000)):
        amplitude = 10 ** (peak_db / 20)
        xs = [float32(amplitude * math.sin(2 * math.pi * f * n / rate)) for n in range(rate // 2)]
        source = os.path.join(work, "loud.wav")
        write_wav(source, xs, rate, 32, "float")
        limit = 1 << 27  # +24 dBFS, where a float chain's input is held
        x24 = [max(-limit, min(limit, round(x * (1 << 23)))) for x in xs]
        exact = ideal(w, x24, 2.0 ** -24)
        outputs = []
        out = os.path.join(work, "ladspa.wav")
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", source, "-af",
                        "ladspa=f=sonquet-ladspa:p=sonquet_bass_boost_mono:c=c0=60|c1=15",
                        "-c:a", "pcm_f32le", out], check=True,
                       env=dict(os.environ, LADSPA_PATH=args.ladspa))
        outputs.append(("LADSPA plug-in in ffmpeg", out))
        out = os.path.join(work, "lv2.wav")
        subprocess.run(["lv2apply", "-i", source, "-o", out, "-c", "frequency", "60", "-c",
                        "gain", "15", "urn:sonquet:bass-boost-mono"], check=True,
                       env=dict(os.environ, LV2_PATH=args.lv2), stdout=subprocess.DEVNULL)
        outputs.append(("LV2 plug-in in lv2apply", out))
        out = os.path.join(work, "host.wav")
        subprocess.run([args.host, "process", source, out, "--quiet"] + case.options(),
                       check=True, env=dict(os.environ, SONQUET_REGISTRY=os.path.join(
                           work, "store.sqlite3")))
        outputs.append(("sonquet-host process", out))
        ideal_peak = max(abs(e) for e in exact) / (1 << 23)
        for path, out in outputs:
            ys, _, is_float = read_wav(out)
            ys = ys if is_float else [y / (1 << 23) for y in ys]
            top = max(abs(y) for y in ys)
            if top <= 1.0 < ideal_peak:
                departure = "limited to full scale"
            else:
                departure = f"{max(abs(y * (1 << 23) - e) for y, e in zip(ys, exact)):.1f}"
            rows.append(f"| {path} | {f} Hz, {peak_db:+.0f} dBFS | "
                        f"{20 * math.log10(ideal_peak):+.2f} | {20 * math.log10(top):+.2f} | "
                        f"{departure} |")
    return rows


def measure_quiet(args, work):
    """A 1 kHz sine at -90 dBFS, 1 s of 32-bit float at 48 kHz, through
    Variable Filters at 0 dB (the global preamp, b0 = 1 exactly): through
    the 16-bit path, the 24-bit path into a float file and the LADSPA
    plug-in in ffmpeg, each against the input with a Hann window."""
    rate, f = 48000, 1000
    case = Case("global-preamp", rate, 60, 0)
    amplitude = 10 ** (-90 / 20)
    xs = [float32(amplitude * math.sin(2 * math.pi * f * n / rate)) for n in range(rate)]
    source = os.path.join(work, "quiet.wav")
    write_wav(source, xs, rate, 32, "float")
    env = dict(os.environ, SONQUET_REGISTRY=os.path.join(work, "store.sqlite3"))
    runs = []
    for bits in (16, 24):
        out = os.path.join(work, f"quiet{bits}.wav")
        subprocess.run([args.host, "process", source, out, "--quiet", "--bits", str(bits)] +
                       case.options(), check=True, env=env)
        runs.append((f"sonquet-host process --bits {bits}", out))
    out = os.path.join(work, "quiet-ladspa.wav")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", source, "-af",
                    "ladspa=f=sonquet-ladspa:p=sonquet_variable_filters_mono:c=c0=60|c1=0|c2=0",
                    "-c:a", "pcm_f32le", out], check=True,
                   env=dict(os.environ, LADSPA_PATH=args.ladspa))
    runs.append(("LADSPA plug-in in ffmpeg", out))
    hann = [0.5 - 0.5 * math.cos(2 * math.pi * n / rate) for n in range(rate)]
    rows = []
    for path, out in runs:
        ys, bits, is_float = read_wav(out)
        ys = ys if is_float else [y / (1 << (bits - 1)) for y in ys]
        windowed = [y * h for y, h in zip(ys, hann)]
        fundamental = abs(bin_of(windowed, f, rate))
        harmonics = [20 * math.log10(max(abs(bin_of(windowed, k * f, rate)), 1e-30) / fundamental)
                     for k in (3, 5)]
        error = math.sqrt(sum((y - x) ** 2 for y, x in zip(ys, xs)) / rate)
        rows.append(f"| {path} | {len(set(ys))} | {harmonics[0]:.1f} dB | {harmonics[1]:.1f} dB | "
                    f"{20 * math.log10(error):.1f} dBFS |")
    return rows


def grid():
    """Settings on a grid: Bass Boost, the shelves and peaking at -12, +6 and
    +12 dB, the other responses at 0 dB and Q 0.71, 2 and 10 (peaking too),
    at octaves from 31 Hz to 16 kHz, at 44.1, 48 and 96 kHz; those whose
    words make a stable recursion."""
    for rate in (44100, 48000, 96000):
        for kind in ("bass-boost", "lowshelf", "highshelf", "peaking", "lowpass", "highpass",
                     "bandpass", "notch"):
            shelf = kind in ("bass-boost", "lowshelf", "highshelf")
            for f in (31, 63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000):
                if f >= 0.45 * rate:
                    continue
                for gain in ((-12, 6, 12) if shelf or kind == "peaking" else (0,)):
                    for q in ((1.0,) if shelf else (0.71, 2.0, 10.0)):
                        case = Case(kind, rate, f, gain, q)
                        if stable(words(case)):
                            yield case


def measure_model(args):
    """The model's noise above rounding at 24 bits over the grid: its
    quantiles and the settings where it is largest."""
    figures = sorted((predicted_db(case, words(case), 24), case.setting()) for case in grid())
    count = len(figures)
    rows = []
    for name, share in (("lowest", 0.0), ("quartile", 0.25), ("median", 0.5),
                        ("quartile", 0.75), ("90th percentile", 0.9)):
        rows.append(f"| {name} | {figures[min(count - 1, int(share * count))][0]:+.1f} | "
                    f"{count} settings |")
    for figure, setting in figures[-4:]:
        rows.append(f"| highest | {figure:+.1f} | {setting} |")
    return rows


HEADERS = {
    "noise": ["case", "setting", "filter", "bits", "error RMS (dBFS)", "error mean (LSB)",
              "above rounding (dB)", "model (dB)"],
    "silence": ["case", "setting", "filter", "bits", "N (samples)",
                "silent after the last nonzero input (samples)",
                "the ideal, rounded, silent after", "largest |output| since (LSB)"],
    "tones": ["case", "setting", "filter", "input bits", "output bits", "DC (LSB)",
              "worst error (dB)"],
    "model": ["", "above rounding (dB)", "setting"],
    "quiet": ["path", "distinct output values", "3rd harmonic", "5th harmonic", "error, RMS"],
    "headroom": ["path", "input, peak", "ideal peak (dBFS)", "output peak (dBFS)",
                 "largest departure from the ideal (24-bit steps)"],
}


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("measure", choices=sorted(HEADERS))
    parser.add_argument("host", nargs="?", default="build/default/bin/sonquet-host")
    parser.add_argument("--bits", type=int, choices=[16, 24], default=24,
                        help="the path: 16 or 24 (default)")
    parser.add_argument("--input-bits", type=int, choices=[16, 24],
                        help="tones: the input file's bits (default: --bits)")
    parser.add_argument("--peers", action="store_true", help="sox and ffmpeg beside")
    parser.add_argument("--peer-words", action="store_true",
                        help="noise: sox's and ffmpeg's biquad on the Q24 words")
    parser.add_argument("--case", action="append", choices=list(CASES))
    parser.add_argument("--ladspa", help="headroom, quiet: the folder of sonquet-ladspa.so "
                        "(default: lib/ladspa beside HOST's bin/)")
    parser.add_argument("--lv2", help="headroom: the folder holding sonquet.lv2 "
                        "(default: lib/lv2 beside HOST's bin/)")
    args = parser.parse_args()
    args.host = os.path.abspath(args.host)
    build = os.path.dirname(os.path.dirname(args.host))
    args.ladspa = args.ladspa or os.path.join(build, "lib", "ladspa")
    args.lv2 = args.lv2 or os.path.join(build, "lib", "lv2")
    header = HEADERS[args.measure]
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" * len(header))
    with tempfile.TemporaryDirectory() as work:
        single = {"headroom": measure_headroom, "quiet": measure_quiet,
                  "model": lambda args, work: measure_model(args)}
        if args.measure in single:
            for row in single[args.measure](args, work):
                print(row, flush=True)
            return 0
        run = {"noise": measure_noise, "silence": measure_silence, "tones": measure_tones}
        for name in args.case or CASES:
            for row in run[args.measure](args, name, CASES[name], work):
                print(row, flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
