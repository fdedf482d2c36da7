#!/usr/bin/env python3
"""ns per sample and the goal ratios from one sonquet_bench JSON report.

    sonquet_bench --benchmark_repetitions=5 --benchmark_out=bench.json \\
        --benchmark_out_format=json
    bench/ratios.py bench.json

Each benchmark's figure is its fastest repetition (CPU time): on a shared
machine the noise only ever adds time.
"""
import json
import sys


def main(path):
    with open(path) as f:
        report = json.load(f)
    best = {}
    samples_per_iteration = {}
    for run in report["benchmarks"]:
        if run.get("run_type") == "aggregate":
            continue
        name = run["run_name"]
        rate = run.get("items_per_second")
        if rate:  # ns per sample
            value = 1e9 / rate
        else:  # ns per call
            value = run["cpu_time"]
        best[name] = min(best.get(name, value), value)
        samples_per_iteration[name] = bool(rate)

    print(f"{'benchmark':<42} {'ns/sample (or ns/call)':>22}")
    for name, value in best.items():
        unit = "" if samples_per_iteration[name] else " per call"
        print(f"{name:<42} {value:>12.3f}{unit}")

    print()
    for channels, goal in (("1", 1.10), ("2", 1.50)):
        kernel = best.get(f"BM_BassBoost/channels:{channels}")
        bare = best.get(f"BM_BareRecursion/channels:{channels}")
        double = best.get(f"BM_DoubleBiquad/channels:{channels}")
        if kernel is None or bare is None or double is None:
            continue
        label = "mono" if channels == "1" else "stereo"
        print(f"Bass Boost {label}: {kernel / bare:.2f}x the bare recursion (goal <= {goal:.2f}x), "
              f"{double / kernel:.2f}x faster than the double biquad (goal >= 1.50x)")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "bench.json")
