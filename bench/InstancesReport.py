#!/usr/bin/env python3
"""Prints the table of krakle_instances' lines for one target: for every case
and block, median ns per sample at each instance count, its ratio to the
single instance, and the median of its ratios to the floor loop of as many
instances timed beside it; the size of one instance; and the goals, each
marked met or MISSED. Always exits 0 on a readable input: it reports, it
does not judge the build; exits 1 on a line it cannot read.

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

import Retries

CASES = ("held", "steps", "gain_varying", "all_varying")
GOAL_BLOCKS = (64, 1024)
GOAL_INSTANCES = 256
SINGLE_GOALS = {"held": 1.3, "all_varying": 1.3}
FLOOR_GOALS = {"held": 1.5}


def read(path):
    figures, floors, instance = {}, {}, None
    with open(path) as lines:
        lines = lines.readlines()
    for number, line in enumerate(lines, 1):
        if line.startswith("#") or not line.strip():
            continue
        fields = line.rstrip("\n").split("\t")
        try:
            if fields[0] == "instance":
                instance = tuple(int(v) for v in fields[1:4])
                continue
            kind, count, block = fields[0].split("/")
            values = [float(v) for v in fields[1:]]
            key = (int(count), int(block))
            if kind == "floor":
                floors[key] = values[0]
            else:
                figures[(kind,) + key] = (values[0], values[1])
        except (ValueError, IndexError):
            sys.exit(f"{path}:{number}: not a line of krakle_instances: {line.rstrip()}")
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
    counts = sorted({key[1] for key in figures})
    blocks = sorted({key[2] for key in figures})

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
            row = f"{block:>5} {count:>9} " + (f"{floor:>6.2f}" if floor is not None else f"{'':>6}")
            for kind in CASES:
                figure, single = figures.get((kind, count, block)), figures.get((kind, 1, block))
                if figure is None:
                    row += f" | {'':>14} {'':>5} {'':>6}"
                    continue
                ns, over_floor = figure
                x1 = ns / single[0] if single else None
                row += f" | {ns:>14.2f} " + (f"{x1:>4.2f}x" if x1 is not None else f"{'':>5}") + f" {over_floor:>5.2f}x"
                if count != GOAL_INSTANCES or block not in GOAL_BLOCKS:
                    continue
                for what in ("the single instance", "the floor"):
                    name = goal_name(kind, block, what)
                    if name not in goals:
                        continue
                    if goals[name].ratio <= goals[name].limit:
                        met += 1
                    else:
                        missed.append(f"{name}: {goals[name].ratio:.2f}x > {goals[name].limit:.1f}x")
            print(row)
    print(f"goals met: {met} of {met + len(missed)}")
    for line in missed:
        print(f"  MISSED {line}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
