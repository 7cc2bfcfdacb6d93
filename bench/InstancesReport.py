#!/usr/bin/env python3
"""Prints the table of krakle_instances' lines for one target: for every case
and block, median ns per sample at each instance count, its ratio to the
single instance, and the median of its ratios to the floor loop of as many
instances timed beside it; the size of one instance; and the goals, each
marked met or MISSED. Always exits 0 on a readable input: it reports, it
does not judge the build; exits 1 on a line it cannot read.

  InstancesReport.py --title TEXT FILE

Goals, at blocks 64 and 1024, at 256 instances: held at most 1.3x the single
instance and at most 1.5x the floor; all_varying at most 1.3x the single
instance.
"""
import argparse
import sys

CASES = ("held", "steps", "gain_varying", "all_varying")
GOAL_BLOCKS = (64, 1024)
GOAL_INSTANCES = 256
SINGLE_GOALS = {"held": 1.3, "all_varying": 1.3}
FLOOR_GOALS = {"held": 1.5}


def read(path):
    figures, floors, instance = {}, {}, None
    for number, line in enumerate(open(path), 1):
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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--title", required=True)
    parser.add_argument("file")
    args = parser.parse_args()
    figures, floors, instance = read(args.file)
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
                checks = []
                if kind in SINGLE_GOALS and x1 is not None:
                    checks.append(("the single instance", x1, SINGLE_GOALS[kind]))
                if kind in FLOOR_GOALS:
                    checks.append(("the floor", over_floor, FLOOR_GOALS[kind]))
                for what, ratio, goal in checks:
                    if ratio <= goal:
                        met += 1
                    else:
                        missed.append(f"{kind}/{count}/{block}: {ratio:.2f}x {what} > {goal:.1f}x")
            print(row)
    print(f"goals met: {met} of {met + len(missed)}")
    for line in missed:
        print(f"  MISSED {line}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
