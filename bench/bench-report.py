#!/usr/bin/env python3
"""Runs every benchmark of a native build and prints one table: the median
CPU time of each benchmark (on a shared machine the wall time also counts
the waits for a core), its real-time factor and, for the processing paths,
the instructions per frame that callgrind counts (the figure that stays put on
a shared machine, where times wander).

    bench-report.py BUILD_DIR

Instructions per frame are the difference between two runs of path_probe,
FEW and MANY frames, divided by the difference of the frame counts, so that
set-up costs cancel out."""

import concurrent.futures
import glob
import json
import os
import re
import subprocess
import sys
import tempfile

FEW, MANY = 4800, 52800

# path_probe path -> (benchmark program, benchmark name) of the same work.
PROBES = {
    "hb-7ch": ("hb_bench", "BM_HbProcess/config:0/channels:7"),
    "upmix-movie": ("upmix_bench", "BM_Mixer/mode:3"),
    "upmix-music": ("upmix_bench", "BM_Mixer/mode:2"),
    "upmix-custom": ("upmix_bench", "BM_Mixer/mode:7"),
}
for path, bench_path in (("bypass", "Bypass"), ("virtualizer", "Virtualizer"),
                         ("upmix", "UpmixVirtualizer"), ("crossfade", "Crossfade")):
    for layout in ("stereo", "5.1", "7.1"):
        PROBES[f"call-{path}-{layout}"] = (
            "pipeline_bench", f"ProcessingCall/{bench_path}_{layout.replace('.', '_')}")
for path, bench_path, layouts in (("bypass", "Bypass", ("stereo",)),
                                  ("virtualizer", "Virtualizer", ("stereo", "5.1")),
                                  ("upmix", "UpmixVirtualizer", ("stereo", "5.1")),
                                  ("crossfade", "Crossfade", ("stereo", "5.1"))):
    for layout in layouts:
        PROBES[f"call-{path}-{layout}-zeros"] = (
            "pipeline_bench", f"ProcessingCall/{bench_path}_{layout.replace('.', '_')}_zeros")


def run_benchmarks(build):
    """{(program, benchmark name): (median CPU ns per iteration, x_realtime)}"""
    medians = {}
    for program in sorted(glob.glob(os.path.join(build, "bench", "**", "*_bench"), recursive=True)):
        name = os.path.basename(program)
        print(f"running {name} ...", file=sys.stderr, flush=True)
        with tempfile.NamedTemporaryFile(suffix=".json") as out:
            subprocess.run([program, "--benchmark_repetitions=3",
                            "--benchmark_report_aggregates_only=true",
                            "--benchmark_min_time=0.1",
                            f"--benchmark_out={out.name}", "--benchmark_out_format=json"],
                           check=True, stdout=subprocess.DEVNULL)
            report = json.load(open(out.name))
        scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}
        for b in report["benchmarks"]:
            if b.get("aggregate_name") == "median":
                medians[(name, b["run_name"])] = (b["cpu_time"] * scale[b["time_unit"]],
                                                  b.get("x_realtime"))
    return medians


def instructions(probe, path, frames):
    result = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
                             probe, path, str(frames)],
                            check=True, capture_output=True, text=True)
    return int(re.search(r"Collected : (\d+)", result.stderr).group(1))


def instructions_per_frame(build):
    probe = os.path.join(build, "bench", "probe", "path_probe")
    print("counting instructions ...", file=sys.stderr, flush=True)
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        counts = {(path, n): pool.submit(instructions, probe, path, n)
                  for path in PROBES for n in (FEW, MANY)}
        return {path: (counts[(path, MANY)].result() - counts[(path, FEW)].result()) / (MANY - FEW)
                for path in PROBES}


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build/native"
    medians = run_benchmarks(build)
    per_frame = instructions_per_frame(build)
    by_benchmark = {bench: per_frame[path] for path, bench in PROBES.items()}

    rows = [("benchmark", "median", "x realtime", "instr/frame")]
    for (program, name), (ns, factor) in medians.items():
        ipf = by_benchmark.get((program, name))
        rows.append((f"{program} {name}",
                     f"{ns / 1000:.1f} us",
                     f"{factor:.0f}" if factor is not None else "-",
                     f"{ipf:.0f}" if ipf is not None else "-"))
    widths = [max(len(row[i]) for row in rows) for i in range(4)]
    for row in rows:
        print("  ".join([row[0].ljust(widths[0])] + [c.rjust(w) for c, w in zip(row[1:], widths[1:])]))


if __name__ == "__main__":
    main()
