#!/usr/bin/env python3
"""Prints the table of lv2bench in scripts/bench-lv2.sh: for blocks of 256,
1024 and 4096, the median ns per sample of krakle_bench's floor loop and its
constant case through the ZT module, and of lv2bench on the per-sample and
the controls plug-in, with each over the floor. Exits 1 when a figure is not
a number or one is missing (Figures.py).

  Lv2Report.py LV2BENCH_LINES KRAKLE_BENCH_JSON

LV2BENCH_LINES: the output of every lv2bench run, one after another;
KRAKLE_BENCH_JSON: krakle_bench's JSON with the medians of its runs.
"""
import sys

import Figures

BLOCKS = (256, 1024, 4096)
PER_SAMPLE, CONTROLS = "urn:krakle:lv2:krakle", "urn:krakle:lv2:krakle-controls"


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    lv2bench = Figures.read_lv2bench(sys.argv[1])
    routine = Figures.read_benchmark_json(sys.argv[2])
    Figures.require(lv2bench, [(uri, block) for block in BLOCKS for uri in (PER_SAMPLE, CONTROLS)], sys.argv[1])
    Figures.require(routine, [f"{run}/{block}" for block in BLOCKS for run in ("floor", "dll/constant")], sys.argv[2])
    cell, ratio = Figures.cell, Figures.ratio
    rows = []
    for block in BLOCKS:
        floor, constant = routine[f"floor/{block}"], routine[f"dll/constant/{block}"]
        per_sample = Figures.median(lv2bench[PER_SAMPLE, block])
        controls = Figures.median(lv2bench[CONTROLS, block])
        rows.append([str(block), cell(floor, ".2f"), cell(constant, ".2f"), cell(per_sample, ".2f"),
                     cell(controls, ".2f"), ratio(constant / floor), ratio(per_sample / floor), ratio(controls / floor)])
    header = ["block", "floor ns", "routine (constant) ns", "lv2 per-sample ns", "lv2 controls ns", "routine / floor",
              "per-sample / floor", "controls / floor"]
    print("\n".join(Figures.markdown(header, rows)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
