#!/usr/bin/env python3
"""Prints the table of krakle_instances' lines for one target: for every case
and block, median ns per sample at each instance count, its ratio to the
single instance, and the median of its ratios to the floor loop of as many
instances timed beside it; the size of one instance; and the goals, each
marked met or MISSED. Exits 0 when goals are missed (it reports, it does
not judge the build), 1 on an input it cannot read: a line that is not
krakle_instances', a figure that is not a number, or a case missing at an
instance count and block the run timed (Figures.py).

  InstancesReport.py --title TEXT FILE
  InstancesReport.py FILE --retried [ROUND...] --missed
  InstancesReport.py FILE --retried [ROUND...] --verdicts --retries N --pause S

With --missed, given the first pass and the rounds of retries so far (each
krakle_instances' lines), it prints the arguments of krakle_instances that
time the goals still missed again (their cases and blocks, at 1 and 256
instances), or nothing when none is missed; with --verdicts, every figure of
every goal missed at the first pass, round by round, and the count of goals
met at the first pass and after retries (see Retries.py).

Goals, at blocks 64 and 1024, at 256 instances: held at most 1.3x the single
instance and at most 1.5x the floor; all_varying at most 1.3x the single
instance.
"""
import argparse
import sys

import Figures
import Retries

CASES = ("held", "steps", "gain_varying", "all_varying")
GOAL_BLOCKS = (64, 1024)
GOAL_INSTANCES = 256
SINGLE_GOALS = {"held": 1.3, "all_varying": 1.3}
FLOOR_GOALS = {"held": 1.5}


def read(path):
    """krakle_instances' lines: (case, instances, block) to the median ns per
    sample and the median ratio to the floor beside it; (instances, block)
    to the floor's ns per sample; the sizes of one instance."""
    figures, floors, instance = {}, {}, None
    for name, values in Figures.read_named(path).items():
        if name == "instance":
            if len(values) < 3:
                Figures.fail(f"{path}: the instance line holds {len(values)} sizes, not 3")
            instance = tuple(int(v) for v in values[:3])
            continue
        try:
            kind, count, block = name.split("/")
            key = (int(count), int(block))
        except ValueError:
            Figures.fail(f"{path}: {name} is not a run of krakle_instances (case/instances/block)")
        if kind == "floor":
            floors[key] = values[0]
        elif len(values) < 2:
            Figures.fail(f"{path}: {name} has no ratio to its floor")
        else:
            figures[(kind,) + key] = (values[0], values[1])
    return figures, floors, instance


def goal_name(kind, block, over):
    return f"{kind} at {GOAL_INSTANCES} instances, block {block}, over {over}"


def goals_of(figures):
    """Every goal whose figures the lines hold, by name, in the table's order."""
    goals = {}
    for block in GOAL_BLOCKS:
        for kind in CASES:
            figure, single = figures.get((kind, GOAL_INSTANCES, block)), figures.get((kind, 1, block))
            if figure is None:
                continue
            if kind in SINGLE_GOALS and single:
                goals[goal_name(kind, block, "the single instance")] = Retries.Goal(
                    figure[0] / single[0], SINGLE_GOALS[kind], (kind, block))
            if kind in FLOOR_GOALS:
                goals[goal_name(kind, block, "the floor")] = Retries.Goal(figure[1], FLOOR_GOALS[kind], (kind, block))
    return goals


def retry_arguments(goals, names):
    """krakle_instances' arguments that time the goals of these names again:
    their cases and blocks at one instance and at the goals' count."""
    runs = [goals[name].runs for name in names]
    if not runs:
        return []
    kinds = dict.fromkeys(kind for kind, _ in runs)
    blocks = dict.fromkeys(str(block) for _, block in runs)
    return [f"--instances=1,{GOAL_INSTANCES}", f"--blocks={','.join(blocks)}", f"--cases={','.join(kinds)}"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--title", default="")
    parser.add_argument("file")
    Retries.add_options(parser)
    args = parser.parse_args()
    figures, floors, instance = read(args.file)
    if Retries.answer(args, goals_of(figures), lambda path: goals_of(read(path)[0]), retry_arguments):
        return 0
    goals = goals_of(figures)
    counts = sorted({key[0] for key in floors} | {key[1] for key in figures})
    blocks = sorted({key[1] for key in floors} | {key[2] for key in figures})
    # Every case the program times at every count and block, each beside its
    # floor; the controls plug-in of the LV2 benchmark times held and steps only.
    cases = [kind for kind in CASES if any(key[0] == kind for key in figures)]
    Figures.require(floors, [(count, block) for count in counts for block in blocks], f"{args.file} (floors)")
    Figures.require(figures, [(kind, count, block) for kind in cases for count in counts for block in blocks],
                    args.file)
    cell, ratio = Figures.cell, Figures.ratio

    print(f"== {args.title}")
    if instance:
        print(f"one instance: {instance[0]} bytes (its noise caches {instance[1]}), "
              f"and a pin array of {instance[2]} bytes allocated when it is created")
    print("ns per sample; x1: over the single instance; /floor: median ratio to the floor loop of as many"
          " instances, timed beside it")
    header = f"{'block':>5} {'instances':>9} {'floor':>6}"
    for kind in CASES:
        header += f" | {kind + ' ns':>14} {'x1':>5} {'/floor':>6}"
    print(header)
    met, missed = 0, []
    for block in blocks:
        for count in counts:
            floor = floors.get((count, block))
            row = f"{block:>5} {count:>9} {cell(floor, '>6.2f')}"
            for kind in CASES:
                figure, single = figures.get((kind, count, block)), figures.get((kind, 1, block))
                if figure is None:
                    row += f" | {'':>14} {'':>5} {'':>6}"
                    continue
                ns, over_floor = figure
                x1 = ratio(ns / single[0], ">4.2f") if single else f"{'':>5}"
                row += f" | {cell(ns, '>14.2f')} {x1} {ratio(over_floor, '>5.2f')}"
                if count != GOAL_INSTANCES or block not in GOAL_BLOCKS:
                    continue
                for what in ("the single instance", "the floor"):
                    name = goal_name(kind, block, what)
                    if name not in goals:
                        continue
                    if goals[name].ratio <= goals[name].limit:
                        met += 1
                    else:
                        missed.append(f"{name}: {ratio(goals[name].ratio)} > {ratio(goals[name].limit, '.1f')}")
            print(row)
    print(f"goals met: {met} of {met + len(missed)}")
    for line in missed:
        print(f"  MISSED {line}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
