#!/usr/bin/env python3
"""Prints the table of krakle_daw_instances' lines: for every block size and
instance count, the median ns per sample of Module.ztp, the LV2 and the CLAP
Krakle and Krakle Stereo (the stereo ones per sample of their output) and
the VST3 Krakle, and
each plug-in's ratio to the DLL (the median over the
repetitions of the plug-in's time over the DLL's timed beside it), with the
goal marked met or MISSED on the rows it covers. Exits 0 when the goal is
missed (it reports, it does not judge the build), 1 on an input it cannot
read: a line that is not krakle_daw_instances', a figure that is not a
number, a block size and instance count the run timed that lacks a row, or
rows with fewer repetitions than the others (Figures.py).

  DawReport.py FILE

Goal: each DAW plug-in within 1.2x the DLL at blocks of 64 and 1024, with 1
and 256 instances.
"""
import sys

import Figures

GOAL = 1.2
GOAL_BLOCKS = (64, 1024)
GOAL_INSTANCES = (1, 256)
PLUGINS = ("LV2", "CLAP", "LV2 Stereo", "CLAP Stereo", "VST3")


def read(path):
    """(block, instances) to one (DLL, LV2, CLAP, LV2 Stereo, CLAP Stereo,
    VST3) ns per sample a repetition."""
    runs = {}
    for block, instances, *ns in Figures.read_rows(path, (int, int) + (float,) * (1 + len(PLUGINS))):
        runs.setdefault((block, instances), []).append(tuple(ns))
    if not runs:
        Figures.fail(f"{path} holds no timings")
    blocks = sorted({block for block, _ in runs})
    counts = sorted({count for _, count in runs})
    Figures.require(runs, [(block, count) for block in blocks for count in counts], path)
    repetitions = max((len(lines) for lines in runs.values()), default=0)
    for (block, count), lines in runs.items():
        if len(lines) != repetitions:
            Figures.fail(f"{path}: {len(lines)} repetitions at block {block}, {count} instances, not {repetitions}")
    return runs, blocks, counts, repetitions


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    path = sys.argv[1]
    runs, blocks, counts, repetitions = read(path)
    cell, ratio = Figures.cell, Figures.ratio
    rows, met, goals = [], 0, 0
    for block in blocks:
        for count in counts:
            lines = runs[block, count]
            where = f"block {block}, {count} instances"
            row = [str(block), str(count)]
            row += [cell(Figures.median([line[s] for line in lines]), ".3f", f"{where}: ns")
                    for s in range(1 + len(PLUGINS))]
            ratios = [Figures.median([Figures.quotient(line[s], line[0], f"{where}: the DLL's time") for line in lines])
                      for s in range(1, 1 + len(PLUGINS))]
            row += [ratio(r, ".2f", f"{where}: a ratio") for r in ratios]
            mark = ""
            if block in GOAL_BLOCKS and count in GOAL_INSTANCES:
                missed = [name for name, r in zip(PLUGINS, ratios) if r > GOAL]
                goals += len(PLUGINS)
                met += len(PLUGINS) - len(missed)
                mark = "MISSED (" + ", ".join(missed) + ")" if missed else "met"
            rows.append(row + [mark])
    header = ["block", "instances", "Module.ztp ns"] + [f"{name} ns" for name in PLUGINS] + \
        [f"{name} / DLL" for name in PLUGINS] + [f"within {GOAL}x"]
    print("\n".join(Figures.markdown(header, rows)))
    print(f"({repetitions} repetition{'' if repetitions == 1 else 's'}; held settings; the DAW plug-ins at 0 dB, limited; ratios: medians of each "
          "repetition's plug-in over the DLL timed beside it)")
    print(f"goal, each DAW plug-in within {GOAL}x the DLL at blocks of 64 and 1024, 1 and 256 instances: "
          f"{met} of {goals} met on the rows this run timed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
