#!/usr/bin/env python3
"""Prints the table of scripts/bench-pd.sh: for every count of objects, the
median ns per sample per object of krakle~ holding its settings, of krakle~
with all its inlets changing on every sample and of noise~, each over the
empty patch of the same round, with the ratios to the first count and to
noise~ (the median of each round's ratio). Exits 1 when a figure is not a
number or a patch of a count has no timing in some round (Figures.py).

  PdReport.py --title TEXT [--rate HZ] FILE
  PdReport.py --title TEXT [--rate HZ] FILE --dll DLL_FILE

With --dll (krakle_instances' lines at block 64, held and all_varying, at
the same counts), it prints instead krakle~ beside Module.ztp on the same
inputs: each one's median ns per sample and krakle~'s over the DLL's, with
the goal (krakle~ with every inlet changing within 1.1x the DLL) marked met
or MISSED; a count the DLL's file lacks fails.

FILE holds the lines "stretch/N<TAB>MS" (the logical time each patch of N
objects times) and, round after round, "KIND/N<TAB>MS" (the real time the
patch of KIND took: empty, held, varying or noise).
"""
import argparse
import sys

import Figures

KINDS = ("empty", "held", "varying", "noise")
GOAL = 1.1


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--title", default="")
    parser.add_argument("--rate", type=float, default=44100.0)
    parser.add_argument("--dll")
    parser.add_argument("file")
    args = parser.parse_args()
    lines = Figures.read_named(args.file, repeated=True)
    counts = sorted(int(name.split("/")[1]) for name in lines if name.startswith("stretch/"))
    if not counts:
        Figures.fail(f"{args.file}: no stretch/N line")
    Figures.require(lines, [f"{kind}/{n}" for n in counts for kind in KINDS], args.file)
    figures = {}
    for n in counts:
        stretch = lines[f"stretch/{n}"][0][0]
        # milliseconds of real time per ns per object-sample
        per_sample = stretch / 1000 * args.rate * n / 1e6
        rounds = {kind: [values[0] for values in lines[f"{kind}/{n}"]] for kind in KINDS}
        if len({len(times) for times in rounds.values()}) != 1:
            Figures.fail(f"{args.file}: the patches of {n} objects were not timed in every round")
        over_empty = {kind: [t - e for t, e in zip(rounds[kind], rounds["empty"])] for kind in KINDS}
        for kind in ("held", "varying", "noise"):
            figures[kind, n] = Figures.median([t / per_sample for t in over_empty[kind]], f"{kind}/{n}")
        for kind in ("held", "varying"):
            figures[kind + "/noise", n] = Figures.median(
                [t / z for t, z in zip(over_empty[kind], over_empty["noise"])], f"{kind}/{n} over noise~")
    cell, ratio = Figures.cell, Figures.ratio
    if args.dll:
        return beside_dll(args, counts, figures)
    rows = []
    for n in counts:
        held, varying = figures["held", n], figures["varying", n]
        rows.append([str(n), cell(held, ".2f"), ratio(held / figures["held", counts[0]]), ratio(figures["held/noise", n]),
                     cell(varying, ".2f"), ratio(varying / figures["varying", counts[0]]),
                     ratio(figures["varying/noise", n]), cell(figures["noise", n], ".2f")])
    print(f"== {args.title}")
    header = ["objects", "krakle~ held ns", "x1", "/noise~", "krakle~ all inlets varying ns", "x1", "/noise~",
              "noise~ ns"]
    print("\n".join(Figures.markdown(header, rows)))
    return 0


def beside_dll(args, counts, figures):
    """krakle~ and the DLL on the same inputs, count by count, and the goal."""
    dll = {name: values[0] for name, values in Figures.read_named(args.dll).items()}
    Figures.require(dll, [f"{case}/{n}/64" for n in counts for case in ("held", "all_varying")], args.dll)
    cell, ratio = Figures.cell, Figures.ratio
    rows, met = [], 0
    for n in counts:
        held = Figures.quotient(figures["held", n], dll[f"held/{n}/64"], f"held/{n}: the DLL's time")
        varying = Figures.quotient(figures["varying", n], dll[f"all_varying/{n}/64"], f"all_varying/{n}: the DLL's time")
        met += varying <= GOAL
        rows.append([str(n), cell(figures["held", n], ".2f"), cell(dll[f"held/{n}/64"], ".2f"), ratio(held),
                     cell(figures["varying", n], ".2f"), cell(dll[f"all_varying/{n}/64"], ".2f"), ratio(varying),
                     "met" if varying <= GOAL else "MISSED"])
    print(f"== {args.title}")
    header = ["objects", "krakle~ held ns", "DLL held ns", "krakle~ / DLL", "krakle~ all inlets varying ns",
              "DLL all varying ns", "krakle~ / DLL", f"within {GOAL}x"]
    print("\n".join(Figures.markdown(header, rows)))
    print(f"goal, krakle~ with every inlet changing within {GOAL}x the DLL on the same inputs: "
          f"{met} of {len(counts)} met")
    return 0


if __name__ == "__main__":
    sys.exit(main())
