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

The kernel sets' goals, printed in a table of their own below it: all inputs
changing at most 3.5x the floor natively where the processor runs AVX-512
(the set the dll takes there; not judged elsewhere) and 5x on 32-bit
targets, at blocks 64 and 1024; the baseline set (SSE2) forced, held at most
2x and all changing at most 8x; a held block of 16 at most 1.3x the ns per
sample of a block of 1024 (side by side), a held block of 1 at most 5x the
floor at a block of 1. The table needs the dll's rows and the baseline's,
and those of every set krakle_timing's "# kernel set" lines call supported;
a set line that says neither supported nor unsupported fails too.
"""
import argparse
import sys

import Figures
import Retries

KINDS = ("constant", "constant_sparse0.3", "held_steps", "gain_varying", "range_varying", "all_varying")
BLOCKS = (16, 64, 256, 1024, 4096)
GOAL_BLOCKS = (64, 1024)
MODEL_BLOCK = 1024
SETS = ("baseline", "avx2", "avx512")
SET_KINDS = ("constant", "all_varying")
SET_BLOCKS = (1, 16, 64, 1024)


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
    1024 beside it, each by run, where the line gives them; and the kernel
    sets of the build, by name: whether this processor runs them."""
    medians, ratios, long_ratios = {}, {}, {}
    for name, values in Figures.read_named(path).items():
        medians[name] = values[0]
        if len(values) > 1:
            ratios[name] = values[1]
        if len(values) > 2:
            long_ratios[name] = values[2]
    sets = {}
    for name, words in Figures.read_marked(path, "kernel set").items():
        if words[0] not in ("supported", "unsupported"):
            Figures.fail(f"{path}: kernel set {name} is {words[0]!r}, neither supported nor unsupported")
        sets[name] = words[0] == "supported"
    if not sets.get("baseline"):
        Figures.fail(f"{path}: no supported baseline kernel set among its \"# kernel set\" lines")
    return medians, ratios, long_ratios, sets


def table_runs():
    """Every run the table shows: the floor, the dll and the linked-in code
    at every block, the model at its block."""
    runs = [f"floor/{block}" for block in BLOCKS]
    runs += [f"{how}/{kind}/{block}" for kind in KINDS for block in BLOCKS for how in ("dll", "linked")]
    return runs + [f"model/{kind}/{MODEL_BLOCK}" for kind in KINDS]


def set_table_runs(sets):
    """Every run the kernel sets' table needs: the floor and the dll at a
    block of 1, the dll and the baseline forced at every block of the table,
    and every other set the program says this processor runs (sets, by
    name; without them, from Google Benchmark's JSON, the dll and the
    baseline)."""
    subjects = ["dll", "baseline"] + [name for name in SETS[1:] if sets.get(name)]
    return ["floor/1"] + [f"{subject}/{kind}/{block}" for subject in subjects
                          for kind in SET_KINDS for block in SET_BLOCKS]


def set_goals(medians, ratios, long_ratios, sets, target):
    """The kernel sets' and the short blocks' goals whose figures the lines
    hold, by name."""
    goals = {}

    def over_floor(name, block):
        floor = medians.get(f"floor/{block}")
        if floor is None or name not in medians:
            return None
        return ratios.get(name, Figures.quotient(medians[name], floor, f"{name} over the floor"))

    all_changing = 3.5 if target == "native" else 5.0
    if target != "native" or sets.get("avx512"):
        for block in GOAL_BLOCKS:
            ratio = over_floor(f"dll/all_varying/{block}", block)
            if ratio is not None:
                goals[f"all_varying {block} (dll, best set)"] = Retries.Goal(
                    ratio, all_changing, (f"floor/{block}", f"dll/all_varying/{block}"))
    for kind, limit in (("constant", 2.0), ("all_varying", 8.0)):
        for block in GOAL_BLOCKS:
            ratio = over_floor(f"baseline/{kind}/{block}", block)
            if ratio is not None:
                goals[f"{kind} {block} (baseline forced)"] = Retries.Goal(
                    ratio, limit, (f"floor/{block}", f"baseline/{kind}/{block}"))
    small, large = medians.get("dll/constant/16"), medians.get("dll/constant/1024")
    if small is not None and large is not None:
        goals["constant 16 against 1024 (short blocks)"] = Retries.Goal(
            long_ratios.get("dll/constant/16", Figures.quotient(small, large, "dll/constant/16 over 1024")), 1.3,
            ("floor/16", "floor/1024", "dll/constant/16", "dll/constant/1024"))
    ratio = over_floor("dll/constant/1", 1)
    if ratio is not None:
        goals["constant 1 (dll)"] = Retries.Goal(ratio, 5.0, ("floor/1", "dll/constant/1"))
    return goals


def print_set_table(medians, ratios, long_ratios, sets, goals):
    """The kernel sets' table: each set forced (the linked code) and the dll,
    at the short and long blocks, with the goals that apply; returns the
    lines of the goals missed."""
    cell, ratio = Figures.cell, Figures.ratio
    missed = []
    print("kernel sets: each forced in the linked code, and the dll (its best set), median ns per sample,"
          " ratio to the floor at the same block, and block 16 against 1024 side by side")
    unsupported = [name for name, supported in sets.items() if not supported]
    if unsupported:
        print(f"  not on this processor (not timed, not judged): {', '.join(unsupported)}")
    print(f"  {'set':<9} {'inputs':<12} {'block':>5} {'floor':>7} {'ns':>8} {'/floor':>8} {'/1024':>7} {'goal':>6}  result")
    by_row = {}
    for name, goal in goals.items():
        by_row[goal.runs[-1] if "against" not in name else "dll/constant/16"] = (name, goal)
    for subject in ("dll",) + SETS:
        for kind in SET_KINDS:
            for block in SET_BLOCKS:
                run = f"{subject}/{kind}/{block}"
                floor = medians.get(f"floor/{block}")
                if run not in medians or floor is None:
                    continue
                over = ratios.get(run, Figures.quotient(medians[run], floor, f"{run} over the floor"))
                long = long_ratios.get(run)
                cells = (f"  {subject:<9} {kind:<12} {block:>5} {cell(floor, '>7.2f', run)}"
                         f" {cell(medians[run], '>8.2f', run)} {ratio(over, '>7.2f', run)}"
                         f" {(ratio(long, '.2f', run) if long is not None else ''):>7}")
                if run in by_row:
                    name, goal = by_row[run]
                    ok = goal.ratio <= goal.limit
                    cells += f" {ratio(goal.limit, '>5.1f')}  {'met' if ok else 'MISSED'}"
                    if not ok:
                        missed.append(f"{name}: {ratio(goal.ratio)} > {ratio(goal.limit, '.1f')}")
                print(cells)
    return missed


def goals_of(medians, ratios, long_ratios, sets, target):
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
    goals.update(set_goals(medians, ratios, long_ratios, sets, target))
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
    medians, ratios, long_ratios, sets = (read_json(args.json), {}, {}, {}) if args.json else read_tsv(args.tsv)
    if Retries.answer(args, goals_of(medians, ratios, long_ratios, sets, args.target),
                      lambda path: goals_of(*read_tsv(path), args.target), retry_arguments):
        return 0

    def over_floor(name, floor):
        """The median of the ratios to the floor timed beside the run, else
        the ratio of the medians."""
        return ratios.get(name, medians[name] / floor)

    # The JSON of krakle_bench has no linked-in runs beside every dll run.
    Figures.require(medians, [run for run in table_runs() + set_table_runs(sets)
                              if args.tsv or not run.startswith("linked/")],
                    args.tsv or args.json)
    goals = goals_of(medians, ratios, long_ratios, sets, args.target)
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

    new_goals = set_goals(medians, ratios, long_ratios, sets, args.target)
    set_missed = print_set_table(medians, ratios, long_ratios, sets, new_goals)
    met += len(new_goals) - len(set_missed)
    missed += set_missed

    print(f"goals met: {met} of {met + len(missed)}")
    for line in missed:
        print(f"  MISSED {line}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
