#!/usr/bin/env python3
"""Checks the retries of missed goals: how rounds end a goal's verdict, and
that the arguments the reports give for a retry make the benchmark programs
time every figure of that goal again (each goal on its own, through the
programs of a build); and that the timing program's report shows the
kernel sets' table with the dll's rows and the baseline's at least, and
fails on a first pass without one of them.

  RetriesTest.py BENCH_FOLDER [RUNNER]

BENCH_FOLDER holds krakle_timing and krakle_instances (.exe under wine:
RUNNER wine).
"""
import contextlib
import io
import os
import subprocess
import sys
import tempfile
import unittest

import BenchReport
import InstancesReport
from Retries import Goal, print_verdicts, still_missed

FOLDER, RUNNER = None, []


def verdicts(first, rounds, retries):
    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        print_verdicts(first, rounds, retries, 60)
    return out.getvalue().splitlines()


class Rounds(unittest.TestCase):
    def test_how_a_goal_ends(self):
        # name: first pass, the rounds' ratios (None: not in that round), limit; still missed; its line
        cases = [
            ("met at once", 1.2, [], 1.5, False, None),
            ("met at retry 2", 1.61, [1.58, 1.12, None], 1.5, False,
             "  g, at most 1.5x: 1.61x MISSED, then 1.58x MISSED, 1.12x met at retry 2 of 3"),
            ("met on the limit", 2.5, [2.0], 2.0, False, "  g, at most 2x: 2.50x MISSED, then 2.00x met at retry 1 of 3"),
            ("missed in every round", 2.46, [2.4, 2.51, 2.38], 2.0, True,
             "  g, at most 2x: 2.46x MISSED, then 2.40x, 2.51x, 2.38x: MISSED in all 3 retries"),
        ]
        for label, ratio, later, limit, missed, line in cases:
            with self.subTest(label):
                first = {"g": Goal(ratio, limit, ()), "other": Goal(1.0, 1.5, ())}
                rounds = [{"g": Goal(r, limit, ())} if r is not None else {} for r in later]
                lines = verdicts(first, rounds, 3)
                self.assertEqual(still_missed(first, [r for r in rounds if r]), ["g"] if missed else [])
                if line is None:
                    self.assertEqual(lines, ["goals met in all: 2 of 2, all at the first pass"])
                    continue
                self.assertEqual(lines[1], line)
                self.assertEqual(lines[2], "goals met in all: 1 of 2, 1 at the first pass and 0 after retries; 1 MISSED"
                                 " in every round" if missed else "goals met in all: 2 of 2, 1 at the first pass and 1 after retries")

    def test_a_goal_missed_and_not_timed_again_is_an_error(self):
        # a round that lacks the goal's figure; retries asked for, no round run
        for rounds in ([{"other": Goal(1.0, 2.0, ())}], []):
            with self.subTest(rounds=len(rounds)), self.assertRaises(SystemExit):
                verdicts({"g": Goal(3.0, 2.0, ())}, rounds, 3)
        self.assertEqual(verdicts({"g": Goal(3.0, 2.0, ())}, [], 0)[1], "  g, at most 2x: 3.00x MISSED, not timed again")


def run(program, arguments, path):
    with open(path, "w") as out:
        subprocess.run(RUNNER + [os.path.join(FOLDER, program)] + arguments, stdout=out, check=True)


@unittest.skipUnless(len(sys.argv) > 1, "no build folder given")
class RetryArguments(unittest.TestCase):
    """Each goal, as if it alone had been missed, is timed again by the
    arguments its report gives, and the round holds its figure."""

    def test_every_goal_of_the_timing_program(self):
        exe = "krakle_timing.exe" if RUNNER else "krakle_timing"
        with tempfile.TemporaryDirectory() as work:
            first = os.path.join(work, "first.tsv")
            run(exe, ["--repetitions=1", "--min-time=0.0001"], first)
            figures = BenchReport.read_tsv(first)
            goals = BenchReport.goals_of(*figures, "native")
            # 18 of the dll, 6 of the kernel sets and short blocks, 2 more
            # where the processor runs AVX-512.
            self.assertEqual(len(goals), 24 + (2 if figures[3].get("avx512") else 0))
            for name in goals:
                with self.subTest(name):
                    again = os.path.join(work, "again.tsv")
                    run(exe, ["--repetitions=1", "--min-time=0.0001"] + BenchReport.retry_arguments(goals, [name]), again)
                    self.assertIn(name, BenchReport.goals_of(*BenchReport.read_tsv(again), "native"))

    def test_every_goal_of_many_instances(self):
        exe = "krakle_instances.exe" if RUNNER else "krakle_instances"
        quick = ["--repetitions=1", "--min-time=0.0001"]
        with tempfile.TemporaryDirectory() as work:
            first = os.path.join(work, "first.tsv")
            run(exe, quick + ["--instances=1,256"], first)
            goals = InstancesReport.goals_of(InstancesReport.read(first)[0])
            self.assertEqual(len(goals), 6)
            for name in goals:
                with self.subTest(name):
                    again = os.path.join(work, "again.tsv")
                    run(exe, quick + InstancesReport.retry_arguments(goals, [name]), again)
                    self.assertIn(name, InstancesReport.goals_of(InstancesReport.read(again)[0]))


@unittest.skipUnless(len(sys.argv) > 1, "no build folder given")
class KernelSetTable(unittest.TestCase):
    def test_the_rows_of_the_dll_and_the_baseline(self):
        exe = "krakle_timing.exe" if RUNNER else "krakle_timing"
        report = [sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)), "BenchReport.py"),
                  "--target", "32bit" if RUNNER else "native", "--tsv"]
        with tempfile.TemporaryDirectory() as work:
            first = os.path.join(work, "first.tsv")
            run(exe, ["--repetitions=1", "--min-time=0.0001"], first)
            done = subprocess.run(report + [first], capture_output=True, text=True)
            self.assertEqual(done.returncode, 0, done.stderr)
            rows = {tuple(line.split()[:3]) for line in done.stdout.splitlines() if line.startswith("  ")}
            for subject in ("dll", "baseline"):
                for kind in BenchReport.SET_KINDS:
                    for block in BenchReport.SET_BLOCKS:
                        self.assertIn((subject, kind, str(block)), rows)
            with open(first) as lines:
                text = lines.read()
            broken = os.path.join(work, "broken.tsv")
            # a forced set's row gone; the set lines gone; a set neither supported nor not
            for label, changed, named in (
                    ("row", "".join(line for line in text.splitlines(True)
                                    if not line.startswith("baseline/all_varying/1\t")), "baseline/all_varying/1"),
                    ("set lines", "".join(line for line in text.splitlines(True)
                                          if not line.startswith("# kernel set\t")), "kernel set"),
                    ("set word", text.replace("# kernel set\tbaseline\tsupported", "# kernel set\tbaseline\tyes"),
                     "'yes'")):
                with self.subTest(label):
                    self.assertNotEqual(changed, text)
                    with open(broken, "w") as out:
                        out.write(changed)
                    done = subprocess.run(report + [broken], capture_output=True, text=True)
                    self.assertEqual(done.returncode, 1)
                    self.assertIn(named, done.stderr)


if __name__ == "__main__":
    if len(sys.argv) > 1:
        FOLDER, RUNNER = sys.argv[1], sys.argv[2:3]
    unittest.main(argv=sys.argv[:1])
