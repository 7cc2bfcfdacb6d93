#!/usr/bin/env python3
"""Prints the table of the per-sample LV2 plug-in beside the DLL: for every
case, instance count and block that both krakle_instances (Module.ztp) and
krakle_lv2_instances (the per-sample plug-in) timed, with the same inputs
(bench/ManyInstances.h's pool, the same in both programs), each one's ns per
sample and median ratio to the floor loop timed beside it, and the plug-in's
cost over the DLL's: its ratio to the floor over the DLL's, so that the load
of the moment each program ran in cancels. The goal is marked met or MISSED
on the rows of every input changing. Exits 0 when the goal is missed (it
reports), 1 on an input it cannot read or a run of the DLL's file missing
from the plug-in's (Figures.py).

  PerSampleReport.py --title TEXT DLL_FILE LV2_FILE

Goal: with every input changing every sample (all_varying), the per-sample
plug-in within 1.1x the DLL.
"""
import argparse
import sys

import Figures

GOAL = 1.1
GOAL_CASE = "all_varying"
CASES = ("held", "steps", "gain_varying", "all_varying")


def read(path):
    """(case, instances, block) to (ns per sample, ratio to the floor)."""
    figures = {}
    for name, values in Figures.read_named(path).items():
        if name == "instance" or name.startswith("floor/"):
            continue
        try:
            kind, count, block = name.split("/")
            key = (kind, int(count), int(block))
        except ValueError:
            Figures.fail(f"{path}: {name} is not a run of krakle_instances (case/instances/block)")
        if len(values) < 2:
            Figures.fail(f"{path}: {name} has no ratio to its floor")
        figures[key] = (values[0], values[1])
    if not figures:
        Figures.fail(f"{path} holds no timings")
    return figures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--title", default="")
    parser.add_argument("dll")
    parser.add_argument("lv2")
    args = parser.parse_args()
    dll, lv2 = read(args.dll), read(args.lv2)
    Figures.require(lv2, list(dll), args.lv2)
    cell, ratio = Figures.cell, Figures.ratio
    rows, met, goals = [], 0, 0
    for key in sorted(dll, key=lambda k: (CASES.index(k[0]) if k[0] in CASES else len(CASES), k[2], k[1])):
        kind, count, block = key
        where = f"{kind}, {count} instances, block {block}"
        over = Figures.quotient(lv2[key][1], dll[key][1], f"{where}: the DLL's ratio to its floor")
        mark = ""
        if kind == GOAL_CASE:
            goals += 1
            met += over <= GOAL
            mark = "met" if over <= GOAL else "MISSED"
        rows.append([kind, str(block), str(count), cell(dll[key][0], ".2f", where), cell(lv2[key][0], ".2f", where),
                     ratio(dll[key][1]), ratio(lv2[key][1]), ratio(over, ".2f", where), mark])
    print(f"== {args.title}")
    header = ["case", "block", "instances", "Module.ztp ns", "LV2 per-sample ns", "DLL / floor", "LV2 / floor",
              "LV2 / DLL", f"within {GOAL}x"]
    print("\n".join(Figures.markdown(header, rows)))
    print(f"goal, the per-sample plug-in within {GOAL}x the DLL with every input changing: "
          f"{met} of {goals} met on the rows this run timed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
