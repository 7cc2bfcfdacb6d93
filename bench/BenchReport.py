#!/usr/bin/env python3
"""Prints the table of one target's noise benchmarks: median ns per sample of
the floor loop, the shipped module loaded through its exports (dll) and the
same code linked in, their ratios to the floor from the same run, and the
goals, each marked met or MISSED. Reads Google Benchmark's JSON (--json) or
krakle_timing's tab-separated lines (--tsv), whose ratios to the floor are
the medians of each measurement's ratio to the floor timed beside it, and
whose block-16 runs carry the median of their ratios to the block-1024 run
timed beside them, on which the block-16 goal is judged. Exits 0 when
goals are missed (it reports, it does not judge the build), 1 on an input it
cannot read: a figure that is not a number, or a run the table shows
missing (Figures.py).

  BenchReport.py --title TEXT --target native|32bit (--json FILE | --tsv FILE)
  BenchReport.py --target native|32bit --tsv FILE --retried [ROUND...] --missed
  BenchReport.py --target native|32bit --tsv FILE --retried [ROUND...] --verdicts --retries N --pause S

The first form prints the table of the first pass. With --missed, given the
first pass and the rounds of retries so far (krakle_timing's lines of each),
it prints the --filter argument of krakle_timing that times the goals still
missed again, each case with its floor beside it (and a block of 16 with its
block of 1024), or nothing when none is missed. With --verdicts it prints
every figure of every goal missed at the first pass, round by round, and the
count of goals met at the first pass and after retries (see Retries.py).

Goals, on the dll figures, at blocks 64 and 1024: constant inputs at most
1.5x the floor, held_steps 2x, gain_varying and range_varying 3.5x,
all_varying 6x (native) or 8x (32-bit targets); and at block 16 at most
twice the ns per sample of block 1024, for every input.
"""
import argparse
import sys

import Figures
import Retries

KINDS = ("constant", "constant_sparse0.3", "held_steps", "gain_varying", "range_varying", "all_varying")
BLOCKS = (16, 64, 256, 1024, 4096)
GOAL_BLOCKS = (64, 1024)
MODEL_BLOCK = 1024


def goal_of(kind, target):
    if kind.startswith("constant"):
        return 1.5
    if kind == "held_steps":
        return 2.0
    if kind in ("gain_varying", "range_varying"):
        return 3.5
    return 6.0 if target == "native" else 8.0


def read_json(path):
    """krakle_bench's JSON: median ns per sample by run."""
    return Figures.read_benchmark_json(path)


def read_tsv(path):
    """krakle_timing's lines: median ns per sample, the median ratio to the
    floor beside it and, for a block of 16, the median ratio to the block of
    1024 beside it, each by run, where the line gives them."""
    medians, ratios, long_ratios = {}, {}, {}
    for name, values in Figures.read_named(path).items():
        medians[name] = values[0]
        if len(values) > 1:
            ratios[name] = values[1]
        if len(values) > 2:
            long_ratios[name] = values[2]
    return medians, ratios, long_ratios


def table_runs():
    """Every run the table shows: the floor, the dll and the linked-in code
    at every block, the model at its block."""
    runs = [f"floor/{block}" for block in BLOCKS]
    runs += [f"{how}/{kind}/{block}" for kind in KINDS for block in BLOCKS for how in ("dll", "linked")]
    return runs + [f"model/{kind}/{MODEL_BLOCK}" for kind in KINDS]


def goals_of(medians, ratios, long_ratios, target):
    """Every goal whose figures the lines hold, by name, in the table's order."""
    goals = {}
    for kind in KINDS:
        for block in GOAL_BLOCKS:
            name, floor = f"dll/{kind}/{block}", medians.get(f"floor/{block}")
            if floor is not None and name in medians:
                goals[f"{kind} {block}"] = Retries.Goal(ratios.get(name, medians[name] / floor), goal_of(kind, target),
                                                        (f"floor/{block}", name))
    for kind in KINDS:
        small, large = medians.get(f"dll/{kind}/16"), medians.get(f"dll/{kind}/1024")
        if small is not None and large is not None:
            goals[f"{kind} 16 against 1024"] = Retries.Goal(
                long_ratios.get(f"dll/{kind}/16", small / large), 2.0,
                ("floor/16", "floor/1024", f"dll/{kind}/16", f"dll/{kind}/1024"))
    return goals


def retry_arguments(goals, names):
    """krakle_timing's arguments that time the goals of these names again."""
    runs = [run for name in names for run in goals[name].runs]
    return ["--filter=" + ",".join(dict.fromkeys(runs))] if runs else []


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--title", default="")
    parser.add_argument("--target", choices=("native", "32bit"), required=True)
    source = parser.add_mutually_exclusive_group(required=True)
    source.add_argument("--json")
    source.add_argument("--tsv")
    Retries.add_options(parser)
    args = parser.parse_args()
    medians, ratios, long_ratios = (read_json(args.json), {}, {}) if args.json else read_tsv(args.tsv)
    if Retries.answer(args, goals_of(medians, ratios, long_ratios, args.target),
                      lambda path: goals_of(*read_tsv(path), args.target), retry_arguments):
        return 0

    def over_floor(name, floor):
        """The median of the ratios to the floor timed beside the run, else
        the ratio of the medians."""
        return ratios.get(name, medians[name] / floor)

    # The JSON of krakle_bench has no linked-in runs beside every dll run.
    Figures.require(medians, [run for run in table_runs() if args.tsv or not run.startswith("linked/")],
                    args.tsv or args.json)
    goals = goals_of(medians, ratios, long_ratios, args.target)
    cell, ratio = Figures.cell, Figures.ratio
    met, missed = 0, []
    print(f"== {args.title}")
    print(f"{'inputs':<19} {'block':>5} {'floor':>7} {'dll':>8} {'/floor':>8} {'linked':>8} {'/floor':>8}"
          f" {'model':>8} {'/floor':>8} {'goal':>6}  result")
    for kind in KINDS:
        for block in BLOCKS:
            floor = medians.get(f"floor/{block}")
            dll = medians.get(f"dll/{kind}/{block}")
            linked = medians.get(f"linked/{kind}/{block}")
            model = medians.get(f"model/{kind}/{block}")
            if floor is None or dll is None:
                continue
            dll_ratio = over_floor(f"dll/{kind}/{block}", floor)
            cells = f"{kind:<19} {block:>5} {cell(floor, '>7.2f')} {cell(dll, '>8.2f')} {ratio(dll_ratio, '>7.2f')}"
            if linked is not None:
                cells += f" {cell(linked, '>8.2f')} {ratio(over_floor(f'linked/{kind}/{block}', floor), '>7.2f')}"
            else:
                cells += f" {'':>8} {'':>8}"
            if model is not None:
                cells += f" {cell(model, '>8.2f')} {ratio(over_floor(f'model/{kind}/{block}', floor), '>7.1f')}"
            else:
                cells += f" {'':>8} {'':>8}"
            if block in GOAL_BLOCKS:
                goal = goals[f"{kind} {block}"]
                ok = goal.ratio <= goal.limit
                cells += f" {ratio(goal.limit, '>5.1f')}  {'met' if ok else 'MISSED'}"
                if ok:
                    met += 1
                else:
                    missed.append(f"{kind} {block}: {ratio(goal.ratio)} > {ratio(goal.limit, '.1f')}")
            print(cells)

    side_by_side = any(f"dll/{kind}/16" in long_ratios for kind in KINDS)
    print("block 16 against block 1024, dll ns per sample (goal: at most 2x"
          + ("; judged on the median of the ratios of runs timed side by side):" if side_by_side else "):"))
    for kind in KINDS:
        small, large = medians.get(f"dll/{kind}/16"), medians.get(f"dll/{kind}/1024")
        if small is None or large is None:
            continue
        paired = goals[f"{kind} 16 against 1024"].ratio
        ok = paired <= 2.0
        cells = f"  {kind:<19} {cell(small, '>7.2f')} / {cell(large, '>7.2f')} = {ratio(small / large, '>5.2f')}"
        if side_by_side:
            cells += f"  side by side {ratio(paired, '>5.2f')}"
        print(f"{cells}  {'met' if ok else 'MISSED'}")
        if ok:
            met += 1
        else:
            missed.append(f"{kind} 16 against 1024: {ratio(paired)} > 2x")

    print(f"goals met: {met} of {met + len(missed)}")
    for line in missed:
        print(f"  MISSED {line}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
