"""The retry rounds of a benchmark's goals, shared by BenchReport.py and
InstancesReport.py. Interference on the shared build machine comes from
outside it, in stretches of minutes, and slows the module's vector work more
than the floor loop: a run or half of one can sit in such a stretch, so a goal
missed at the first pass is timed again, on its own, in a few more rounds
with a pause between them, until a round meets it. A real regression misses
in every round, and stays MISSED.

A report's goals are a dict, in the order they are printed, of a name to a
Goal: the ratio measured, the most it may be, and what has to be timed again
to measure it once more (a report turns the runs of its missed goals into
the arguments of its benchmark program). Every round is one more file of the
same program's lines; a goal is judged in a round only while it is missed.
"""
import collections

from Figures import ratio

Goal = collections.namedtuple("Goal", "ratio limit runs")


def missed_at_first(first):
    """The names of the goals of first that its own figures miss."""
    return [name for name, goal in first.items() if goal.ratio > goal.limit]


def still_missed(first, rounds):
    """The names of the goals of first that no round has met so far;
    rounds: one dict of goals per round, oldest first."""
    missed = missed_at_first(first)
    for goals in rounds:
        missed = [name for name in missed if not (name in goals and goals[name].ratio <= goals[name].limit)]
    return missed


def print_verdicts(first, rounds, retries, pause):
    """Prints, for every goal missed at the first pass, its figure in every
    round and how it ended, then the count of goals met at the first pass and
    after retries. Exits 1 when a round that timed a goal lacks its figure,
    or when retries were asked for and a goal missed was not timed again."""
    missed = missed_at_first(first)
    met_first = len(first) - len(missed)
    met_after = 0
    if missed and retries:
        print(f"retries: the goals missed, timed again on their own in up to {retries} more rounds"
              f" {pause:g} s apart, until a round meets them:")
    elif missed:
        print("retries: none asked for; the goals missed:")
    for name in missed:
        goal = first[name]
        cells = f"  {name}, at most {goal.limit:g}x: {ratio(goal.ratio)} MISSED"
        figures, met_at = [], None
        for number, goals in enumerate(rounds, 1):
            if name not in goals:
                raise SystemExit(f"retry {number} has no figure of {name}")
            figures.append(goals[name].ratio)
            ratio(figures[-1], what=f"retry {number} of {name}")
            if goals[name].ratio <= goals[name].limit:
                met_at = number
                break
        if met_at is not None:
            met_after += 1
            shown = [f"{ratio(figure)} MISSED" for figure in figures[:-1]] + [f"{ratio(figures[-1])} met"]
            print(f"{cells}, then {', '.join(shown)} at retry {met_at} of {retries}")
        elif figures:
            shown = ", ".join(ratio(figure) for figure in figures)
            print(f"{cells}, then {shown}: MISSED in all {len(figures)} retries")
        elif retries:
            raise SystemExit(f"{name} was missed and not timed again in {retries} rounds of retries")
        else:
            print(f"{cells}, not timed again")
    total = len(first)
    line = f"goals met in all: {met_first + met_after} of {total}, "
    if missed:
        line += f"{met_first} at the first pass and {met_after} after retries"
        if met_first + met_after < total:
            line += f"; {total - met_first - met_after} MISSED" + (" in every round" if retries else "")
    else:
        line += "all at the first pass"
    print(line)


def add_options(parser):
    """A report's options for the rounds: --retried ROUND... (each round's
    lines, oldest first), and either --missed (print the program's arguments
    that time the goals still missed again) or --verdicts (print them all,
    with --retries N, the rounds there were to be, and --pause S between)."""
    parser.add_argument("--retried", nargs="*", default=[], metavar="ROUND")
    mode = parser.add_mutually_exclusive_group()
    mode.add_argument("--missed", action="store_true")
    mode.add_argument("--verdicts", action="store_true")
    parser.add_argument("--retries", type=int, default=0)
    parser.add_argument("--pause", type=float, default=0.0)


def answer(args, first, goals_in, retry_arguments):
    """Answers --missed or --verdicts, if asked, and says whether it did:
    first, the goals of the first pass; goals_in(path), those of a round;
    retry_arguments(goals, names), the program's arguments that time the
    named goals again."""
    if not (args.missed or args.verdicts):
        return False
    rounds = [goals_in(path) for path in args.retried]
    if args.verdicts:
        print_verdicts(first, rounds, args.retries, args.pause)
    else:
        arguments = retry_arguments(first, still_missed(first, rounds))
        if arguments:
            print(" ".join(arguments))
    return True
