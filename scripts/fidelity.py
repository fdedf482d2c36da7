#!/usr/bin/env python3
"""Measures what sonquet-host's 16-bit and 24-bit paths keep of a signal.

    scripts/fidelity.py [HOST] [--bits 16|24] [--input-bits 16|24] [--case NAME]

HOST is a sonquet-host (default build/default/bin/sonquet-host). For each
case it writes a test signal, runs `HOST process` on it with a throwaway
settings store and reads the output back, then prints one table row:

- the input: whole-Hz tones from 20 Hz to 16 kHz, each at -50 dBFS, on
  exact bins of a 1 s window, for 2 s, then 1 s of silence; rounded to
  16-bit or 24-bit PCM (--input-bits; default: the run's --bits);
- DC: the output's mean over the second second, in 16-bit LSBs (a 24-bit
  output's samples / 256);
- held: the last output sample, after the second of silence, likewise;
- noise floor: the output less the filter of its Q24 words run in double
  precision on the same input samples, less its mean, over that second, as
  RMS in dBFS: what the path's rounding adds;
- worst error: the largest |measured - design| of the tones' gains, in dB,
  and at which tone, of the tones the design passes at -40 dB or more;
  the design is the double-precision response the
  module's coefficients come from (RBJ low shelf, flat level, lowpass).

Plain Python 3 and the wave module; nothing else.
"""

import argparse
import cmath
import math
import os
import random
import subprocess
import sys
import tempfile
import wave

TONES_HZ = [20, 25, 31, 40, 50, 63, 80, 100, 125, 160, 200, 250, 315, 400, 500,
            1000, 2000, 4000, 8000, 16000]
TONE_DBFS = -50.0

# name: (process options, rate, design)
CASES = {
    "bass-boost-44k1": (["--frequency", "60", "--gain", "15"], 44100, ("shelf", 60, 15)),
    "bass-boost-96k": (["--frequency", "60", "--gain", "15"], 96000, ("shelf", 60, 15)),
    "bass-boost-192k": (["--frequency", "60", "--gain", "15"], 192000, ("shelf", 60, 15)),
    "filters-defaults-44k1": (["--module", "variable-filters"], 44100, ("level", 0, 15)),
    "bass-boost-30-cut-48k": (["--frequency", "30", "--gain", "-10"], 48000,
                              ("shelf", 30, -10)),
    "bass-boost-20-96k": (["--frequency", "20", "--gain", "15"], 96000, ("shelf", 20, 15)),
    "lowpass-20-384k": (["--module", "variable-filters", "--type", "lowpass", "--frequency",
                         "20", "--gain", "15", "--q", "0.71"], 384000, ("lowpass", 20, 15)),
}


def design_terms(design, rate):
    """b0, b1, b2, a1, a2 of the double-precision design."""
    kind, f0, gain = design
    w0 = 2 * math.pi * f0 / rate
    sn, cs = math.sin(w0), math.cos(w0)
    if kind == "level":
        return [10 ** (gain / 20), 0.0, 0.0, 0.0, 0.0]
    if kind == "shelf":
        a = 10 ** (gain / 40)
        bs = math.sqrt(2 * a) * sn
        b = [a * ((a + 1) - (a - 1) * cs + bs), 2 * a * ((a - 1) - (a + 1) * cs),
             a * ((a + 1) - (a - 1) * cs - bs)]
        d = [(a + 1) + (a - 1) * cs + bs, -2 * ((a - 1) + (a + 1) * cs),
             (a + 1) + (a - 1) * cs - bs]
    else:  # lowpass, Q 0.71
        alpha = sn / (2 * 0.71)
        v = 10 ** (gain / 20)
        b = [v * (1 - cs) / 2, v * (1 - cs), v * (1 - cs) / 2]
        d = [1 + alpha, -2 * cs, 1 - alpha]
    return [b[0] / d[0], b[1] / d[0], b[2] / d[0], d[1] / d[0], d[2] / d[0]]


def design_db(terms, rate, f):
    b0, b1, b2, a1, a2 = terms
    z = cmath.exp(-1j * 2 * math.pi * f / rate)
    h = (b0 + b1 * z + b2 * z * z) / (1 + a1 * z + a2 * z * z)
    return 20 * math.log10(abs(h))


def ideal(terms, x):
    """The design run in double precision on the samples as sent."""
    b0, b1, b2, a1, a2 = terms
    x1 = x2 = y1 = y2 = 0.0
    out = []
    for v in x:
        y = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
        x2, x1, y2, y1 = x1, v, y1, y
        out.append(y)
    return out


def tones(rate):
    return [f for f in TONES_HZ if f < 0.45 * rate]


def signal(rate):
    """2 s of tones then 1 s of silence, full scale 1.0."""
    table = [math.sin(2 * math.pi * n / rate) for n in range(rate)]
    amplitude = 10 ** (TONE_DBFS / 20)
    rng = random.Random(1)
    phases = [rng.randrange(rate) for _ in tones(rate)]
    out = []
    for n in range(2 * rate):
        out.append(amplitude * sum(table[(f * n + p) % rate] for f, p in zip(tones(rate), phases)))
    return out + [0.0] * rate


def write_wav(path, samples, rate, bits):
    width = bits // 8
    scale = 2 ** (bits - 1)
    data = bytearray()
    for x in samples:
        s = max(-scale, min(scale - 1, round(x * scale)))
        data += s.to_bytes(width, "little", signed=True)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(width)
        w.setframerate(rate)
        w.writeframes(bytes(data))


def read_wav(path):
    """Samples in 16-bit LSBs (24-bit ones / 256), and the bits."""
    with wave.open(path, "rb") as w:
        width = w.getsampwidth()
        data = w.readframes(w.getnframes())
    unit = 2 ** (8 * width - 16)
    return [int.from_bytes(data[i:i + width], "little", signed=True) / unit
            for i in range(0, len(data), width)], 8 * width


def bin_of(samples, f, rate):
    step = cmath.exp(-2j * math.pi * f / rate)
    turn, total = 1 + 0j, 0j
    for n, x in enumerate(samples):
        if n % 4096 == 0:
            turn = cmath.exp(-2j * math.pi * f * n / rate)
        total += x * turn
        turn *= step
    return total


def measure(host, name, bits, input_bits, work):
    options, rate, design = CASES[name]
    source = os.path.join(work, f"in-{rate}-{input_bits}.wav")
    if not os.path.exists(source):
        write_wav(source, signal(rate), rate, input_bits)
    out = os.path.join(work, "out.wav")
    env = dict(os.environ, SONQUET_REGISTRY=os.path.join(work, "store.sqlite3"))
    command = [host, "process", source, out, "--quiet"] + options
    if bits is not None:
        command += ["--bits", str(bits)]
    subprocess.run(command, check=True, env=env)
    y, out_bits = read_wav(out)
    x, _ = read_wav(source)
    terms = design_terms(design, rate)
    window = slice(rate, 2 * rate)
    yw, xw = y[window], x[window]
    dc = sum(yw) / rate
    # What the path's rounding adds to its own coefficients' output on the
    # same samples (the Q24 words, truncated as the design stores them),
    # less its mean (the DC, apart).
    words = [math.trunc(t * 2 ** 24) / 2 ** 24 for t in terms]
    error = [a - b for a, b in zip(yw, ideal(words, x)[window])]
    mean = sum(error) / rate
    noise = math.sqrt(sum((e - mean) ** 2 for e in error) / rate) / 32768
    worst = (0.0, 0)
    for f in tones(rate):
        # Tones the design takes more than 40 dB down measure the noise.
        if design_db(terms, rate, f) < -40.0:
            continue
        yk, xk = bin_of(yw, f, rate), bin_of(xw, f, rate)
        gain = 20 * math.log10(abs(yk) / abs(xk)) if abs(yk) > 0 else float("-inf")
        db = gain - design_db(terms, rate, f)
        if abs(db) > abs(worst[0]):
            worst = (db, f)
    floor = 20 * math.log10(noise) if noise > 0 else float("-inf")
    return (f"| {name} | {input_bits} | {out_bits} | {dc:+.2f} | {y[-1]:+.2f} | "
            f"{floor:.1f} | {worst[0]:+.3f} at {worst[1]} Hz |")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("host", nargs="?", default="build/default/bin/sonquet-host")
    parser.add_argument("--bits", type=int, choices=[16, 24])
    parser.add_argument("--input-bits", type=int, choices=[16, 24])
    parser.add_argument("--case", action="append", choices=sorted(CASES))
    args = parser.parse_args()
    input_bits = args.input_bits or args.bits or 16
    print("| case | input bits | output bits | DC (LSB) | held (LSB) | noise floor (dBFS) "
          "| worst error (dB) |")
    print("|---|---|---|---|---|---|---|")
    with tempfile.TemporaryDirectory() as work:
        for name in args.case or CASES:
            print(measure(args.host, name, args.bits, input_bits, work), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
