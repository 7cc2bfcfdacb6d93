#!/usr/bin/env python3
"""Checks the engines', the browser's and the DAW plug-ins' reports as their
scripts run them: figures over the right floor, goals met on their limit, the
browser's table rounded as it always was, the DAW ratios the medians of each
repetition's ratio, and a missing run, a word that is no number or a
division by zero failing with the file (and line) named.

  ReportsTest.py
"""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SC_KINDS = ("floor", "ramps", "krakle", "krakle-varying", "white", "tan", "tan-varying", "crackle", "dust")


def run(arguments, *contents):
    """The report (arguments: its file and first arguments) run on files
    holding contents, in that order: (exit code, stdout, stderr)."""
    with tempfile.TemporaryDirectory() as folder:
        paths = []
        for index, text in enumerate(contents):
            paths.append(os.path.join(folder, f"in{index}.txt"))
            with open(paths[-1], "w") as file:
                file.write(text)
        report, *first = arguments.split()
        done = subprocess.run([sys.executable, os.path.join(HERE, report), *first, *paths],
                              capture_output=True, text=True)
    return done.returncode, done.stdout, done.stderr


def sc_times(figures):
    """scsynth's times for one round of 1-second scores: figures maps (kind,
    voices) to the ns per voice-sample each kind should come out at (over
    its floor; the floor over nothing)."""
    lines = []
    for voices in (1, 256):
        def wall(kind):
            figure = figures[kind, voices] * 48000 * voices
            return figure if kind == "floor" else figure + wall("ramps" if "varying" in kind else "floor")
        lines += [f"{kind} {voices} 1 {wall(kind):.0f}" for kind in SC_KINDS]
    return "\n".join(lines) + "\n"


def line_of(out, label):
    return next((line for line in out.splitlines() if line.startswith(label + " ")), None)


class Engines(unittest.TestCase):
    figures = {(kind, voices): 2.0 for kind in SC_KINDS for voices in (1, 256)}
    figures.update({("krakle", 1): 3.0, ("krakle", 256): 3.0, ("tan", 1): 12.0, ("tan", 256): 15.0,
                    ("krakle-varying", 1): 4.0})

    def test_scsynth_figures_and_goals(self):
        code, out, err = run("EngineReport.py sc", sc_times(self.figures))
        self.assertEqual(code, 0, err)
        self.assertEqual(line_of(out, "krakle-varying"), f"{'krakle-varying':<16} {4:8.2f} {2:8.2f}")
        # krakle 3 over white 2: 1.5, met on the limit; tan over krakle 4 then 5: missed at 1 voice
        self.assertEqual(line_of(out, "krakle held / WhiteNoise"),
                         f"{'krakle held / WhiteNoise':<34} {1.5:8.2f} {1.5:8.2f}  <= 1.5 met")
        self.assertEqual(line_of(out, "tan chain / krakle held"),
                         f"{'tan chain / krakle held':<34} {4:8.2f} {5:8.2f}  >= 5 MISSED")

    def test_csound_sections_between_marks(self):
        kinds = ("floor", "ramps", "krakle", "krakle-varying", "rand", "random", "cauchy", "tan", "tan-varying")
        own = {"floor": 1.0, "ramps": 2.0, "krakle": 1.5, "rand": 1.25}
        sections, marks, at = [], ["0 10"], 10.0
        for slower in (0.25, 0.0, 5.0):  # a round later than the others: the median is the first round's
            for voices in (1, 256):
                for kind in kinds:
                    mark = len(sections)
                    ns = own.get(kind, 3.0) + slower
                    at += ns * 2 * 48000 * voices / 1e9  # the section's 2 seconds of voices
                    sections.append(f"{mark} {kind} {voices} 2")
                    marks.append(f"{mark + 1} {at:.9f}")
        code, out, err = run("EngineReport.py csound", "\n".join(sections) + "\n", "\n".join(marks) + "\n")
        self.assertEqual(code, 0, err)
        self.assertEqual(line_of(out, "ramps").split()[1:], ["2.25", "2.25"])  # its own, not over the floor
        self.assertEqual(line_of(out, "krakle").split()[1:], ["0.50", "0.50"])  # over the floor
        self.assertEqual(line_of(out, "krakle held / rand").split()[-4:], ["2.00", "<=", "1.5", "MISSED"])

    def test_bad_input_fails_naming_it(self):
        times = sc_times(self.figures)
        cases = [
            ("a kind missing", "sc", [times.replace("dust 256", "dusty 256")], "has no figure for dust/256"),
            ("not a number", "sc", [times.replace("white 1 1", "white 1 x")], "in0.txt:5: 'x' is not a number"),
            ("a word short", "sc", ["floor 1 1\n" + times], "in0.txt:1: 3 words, not 4"),
            ("a floor of 0", "sc", [sc_times({**self.figures, ("white", 1): 0.0})],
             "krakle held / WhiteNoise at 1 voices: a division by 0"),
            ("csound stopped early", "csound", ["0 floor 1 2\n1 ramps 1 2\n", "0 1\n1 2\n"],
             "in1.txt has no mark 2, which section 1 of"),
        ]
        for label, engine, contents, message in cases:
            with self.subTest(label):
                code, out, err = run(f"EngineReport.py {engine}", *contents)
                self.assertEqual(code, 1, out)
                self.assertIn(message, err)


class Browser(unittest.TestCase):
    native = "held native-sse2 0.5\nheld native-best 0.25\nvarying native-sse2 2\nvarying native-best 1\n"
    browser = ("held chromium-plain 0.125\nheld chromium-simd 2.675\nheld chromium-copy 2.125\n"
               "varying chromium-plain 4\nvarying chromium-simd 3\nvarying chromium-copy 0.5\n")

    def test_table_rounds_as_it_did(self):
        code, out, err = run("WebReport.py", self.browser, self.native)
        self.assertEqual(code, 0, err)
        # exact halves round up (0.125 -> 0.13), other figures to the nearest (2.675 is 2.67499...)
        self.assertEqual(line_of(out, "held     chromium-plain"), "held     chromium-plain        0.13     0.25     0.50")
        self.assertEqual(line_of(out, "held     chromium-simd"), "held     chromium-simd         2.67     5.35    10.70")

    def test_goal_on_the_modules_own_time(self):
        code, out, err = run("WebReport.py", self.browser, self.native)
        self.assertEqual(code, 0, err)
        # held: (2.675 - 2.125) / 0.5 = 1.1, met though 5.35x as measured; varying: 2.5 / 2 = 1.25, missed
        self.assertEqual(line_of(out, "goal held"), "goal held       0.55 ns /   0.50 ns = 1.10x  met  "
                         "(as measured, the copies included: 5.35x)")
        self.assertEqual(line_of(out, "goal varying"), "goal varying    2.50 ns /   2.00 ns = 1.25x  MISSED  "
                         "(as measured, the copies included: 1.50x)")

    def test_bad_input_fails_naming_it(self):
        cases = [
            ("a path missing", [self.browser, self.native.replace("varying native-best 1\n", "")],
             "has no figure for varying/native-best"),
            ("a figure twice", [self.browser, self.native + "held native-best 0.3\n"], "held native-best a second time"),
            ("not a number", [self.browser.replace("0.125", "NaN"), self.native], "in0.txt:1: 'NaN' is not a number"),
            ("a native figure of 0", [self.browser, self.native.replace("0.25", "0")], "a division by 0"),
            ("copies as slow as the render", [self.browser.replace("copy 0.5", "copy 3"), self.native],
             "varying: the copies alone took as long"),
        ]
        for label, contents, message in cases:
            with self.subTest(label):
                code, out, err = run("WebReport.py", *contents)
                self.assertEqual(code, 1, out)
                self.assertIn(message, err)


def daw_rows(special=()):
    """krakle_daw_instances' lines, three repetitions at blocks 64 and 1024 and
    1, 4 and 256 instances: every plug-in at 1.2x the DLL (on the goal) but
    for the rows of special, (block, instances) to three (DLL, LV2, CLAP)."""
    special = dict(special)
    lines = ["# krakle_daw_instances: 3 repetitions"]
    for block in (64, 1024):
        for count in (1, 4, 256):
            for dll, lv2, clap in special.get((block, count), [(1.0, 1.2, 1.2)] * 3):
                lines.append(f"{block} {count} {dll} {lv2} {clap}")
    return "\n".join(lines) + "\n"


class Daw(unittest.TestCase):
    # LV2's median ratio 1.5 (missed) where its median over the DLL's median
    # is 1.1; CLAP 1.1 in every repetition
    odd = {(64, 1): [(1.0, 1.5, 1.1), (2.0, 2.2, 2.2), (4.0, 8.0, 4.4)]}

    def test_table_and_goal(self):
        code, out, err = run("DawReport.py", daw_rows(self.odd))
        self.assertEqual(code, 0, err)
        lines = out.splitlines()
        self.assertIn("| 64 | 1 | 2.000 | 2.200 | 2.200 | 1.50x | 1.10x | MISSED (LV2) |", lines)
        self.assertIn("| 1024 | 256 | 1.000 | 1.200 | 1.200 | 1.20x | 1.20x | met |", lines)
        self.assertIn("| 1024 | 4 | 1.000 | 1.200 | 1.200 | 1.20x | 1.20x |  |", lines)  # no goal at 4 instances
        self.assertIn("7 of 8 met", out)

    def test_bad_input_fails_naming_it(self):
        rows = daw_rows()
        cases = [
            ("a row missing", rows.replace("1024 4 1.0 1.2 1.2\n", ""), "has no figure for 1024/4"),
            ("a repetition short", rows.replace("64 256 1.0 1.2 1.2\n", "", 1),
             "2 repetitions at block 64, 256 instances, not 3"),
            ("not a number", rows.replace("1024 1 1.0 1.2 1.2", "1024 1 1.0 nan 1.2", 1), "in0.txt:11: 'nan' is not"),
            ("a word short", rows + "64 1 1.0 1.2\n", "4 words, not 5"),
            ("a DLL time of 0", daw_rows({(64, 4): [(0.0, 1.2, 1.2)] * 3}),
             "block 64, 4 instances: the DLL's time: a division by 0"),
            ("no timings", "# nothing timed\n", "holds no timings"),
        ]
        for label, text, message in cases:
            with self.subTest(label):
                code, out, err = run("DawReport.py", text)
                self.assertEqual(code, 1, out)
                self.assertIn(message, err)


if __name__ == "__main__":
    unittest.main()
