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
SC_KINDS = ("floor", "ramps", "krakle", "krakle-varying", "white", "tan", "law-varying", "crackle", "dust")
# krakle_library_instances' held lines: 2 ns at 1 instance, 1.5 at 256, over floor loops of 1.6 and 1.2.
LIBRARY = "# 3 repetitions\nfloor/1/64\t1.6\nheld/1/64\t2\t1.25\nfloor/256/64\t1.2\nheld/256/64\t1.5\t1.25\n"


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
        code, out, err = run("EngineReport.py sc", sc_times(self.figures), LIBRARY)
        self.assertEqual(code, 0, err)
        self.assertEqual(line_of(out, "krakle-varying"), f"{'krakle-varying':<16} {4:8.2f} {2:8.2f}")
        # krakle 3 over white 2: 1.5, met on the limit; tan over krakle 4 then 5: missed at 1 voice
        self.assertEqual(line_of(out, "krakle held / WhiteNoise"),
                         f"{'krakle held / WhiteNoise':<34} {1.5:8.2f} {1.5:8.2f}  <= 1.5 met")
        self.assertEqual(line_of(out, "tan chain / krakle held"),
                         f"{'tan chain / krakle held':<34} {4:8.2f} {5:8.2f}  >= 5 MISSED")
        # the library alone: 2 and 1.5 ns, over its floor loops; krakle held (3) over it; in krakle's place
        self.assertEqual(line_of(out, "ns/sample").split()[1:], ["2.00", "1.50"])
        self.assertEqual(line_of(out, "/ its floor loop").split()[4:], ["1.25", "1.25"])
        self.assertEqual(line_of(out, "krakle held / the library").split()[-2:], ["1.50", "2.00"])
        self.assertEqual(line_of(out, "the library / WhiteNoise").split()[-2:], ["1.00", "0.75"])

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
        code, out, err = run("EngineReport.py csound", "\n".join(sections) + "\n", "\n".join(marks) + "\n", LIBRARY)
        self.assertEqual(code, 0, err)
        self.assertEqual(line_of(out, "ramps").split()[1:], ["2.25", "2.25"])  # its own, not over the floor
        self.assertEqual(line_of(out, "krakle").split()[1:], ["0.50", "0.50"])  # over the floor
        self.assertEqual(line_of(out, "krakle held / rand").split()[-4:], ["2.00", "<=", "1.5", "MISSED"])

    def test_bad_input_fails_naming_it(self):
        times = sc_times(self.figures)
        cases = [
            ("a kind missing", "sc", [times.replace("dust 256", "dusty 256"), LIBRARY], "has no figure for dust/256"),
            ("not a number", "sc", [times.replace("white 1 1", "white 1 x"), LIBRARY], "in0.txt:5: 'x' is not a number"),
            ("a word short", "sc", ["floor 1 1\n" + times, LIBRARY], "in0.txt:1: 3 words, not 4"),
            ("a floor of 0", "sc", [sc_times({**self.figures, ("white", 1): 0.0}), LIBRARY],
             "krakle held / WhiteNoise at 1 voices: a division by 0"),
            ("the library at 256 missing", "sc", [times, LIBRARY.replace("held/256", "held/255")],
             "in1.txt has no figure for held/256/64"),
            ("csound stopped early", "csound", ["0 floor 1 2\n1 ramps 1 2\n", "0 1\n1 2\n", LIBRARY],
             "in1.txt has no mark 2, which section 1 of"),
        ]
        for label, engine, contents, message in cases:
            with self.subTest(label):
                code, out, err = run(f"EngineReport.py {engine}", *contents)
                self.assertEqual(code, 1, out)
                self.assertIn(message, err)

    def test_a_smoke_run_shows_a_cost_below_the_timings_resolution(self):
        # CI's short scsynth runs can time WhiteNoise at 1 voice no slower
        # than its floor: its ratios are "-", its goal unmeasured, not a failure.
        times = sc_times({**self.figures, ("white", 1): 0.0})
        code, out, err = run("EngineReport.py --smoke sc", times, LIBRARY)
        self.assertEqual(code, 0, err)
        line = line_of(out, "krakle held / WhiteNoise").split()
        self.assertEqual([line[-5], line[-1]], ["-", "unmeasured"])  # 1 voice, then 256, the goal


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
    for the rows of special, (block, instances) to three (DLL, LV2, CLAP,
    LV2 Stereo, CLAP Stereo, VST3)."""
    special = dict(special)
    lines = ["# krakle_daw_instances: 3 repetitions"]
    for block in (64, 1024):
        for count in (1, 4, 256):
            for figures in special.get((block, count), [(1.0, 1.2, 1.2, 1.2, 1.2, 1.2)] * 3):
                lines.append(f"{block} {count} " + " ".join(str(f) for f in figures))
    return "\n".join(lines) + "\n"


class Daw(unittest.TestCase):
    # LV2's median ratio 1.5 (missed) where its median over the DLL's median
    # is 1.1; CLAP 1.1 in every repetition; CLAP Stereo 1.3 (missed); VST3 1.2
    odd = {(64, 1): [(1.0, 1.5, 1.1, 1.0, 1.3, 1.2), (2.0, 2.2, 2.2, 2.0, 2.6, 2.4), (4.0, 8.0, 4.4, 4.0, 5.2, 4.8)]}

    def test_table_and_goal(self):
        code, out, err = run("DawReport.py", daw_rows(self.odd))
        self.assertEqual(code, 0, err)
        lines = out.splitlines()
        self.assertIn("| 64 | 1 | 2.000 | 2.200 | 2.200 | 2.000 | 2.600 | 2.400 | 1.50x | 1.10x | 1.00x | 1.30x | 1.20x "
                      "| MISSED (LV2, CLAP Stereo) |", lines)
        self.assertIn("| 1024 | 256 | 1.000 | 1.200 | 1.200 | 1.200 | 1.200 | 1.200 | 1.20x | 1.20x | 1.20x | 1.20x | 1.20x "
                      "| met |", lines)
        self.assertIn("| 1024 | 4 | 1.000 | 1.200 | 1.200 | 1.200 | 1.200 | 1.200 | 1.20x | 1.20x | 1.20x | 1.20x | 1.20x "
                      "|  |", lines)  # no goal at 4 instances
        self.assertIn("18 of 20 met", out)

    def test_bad_input_fails_naming_it(self):
        rows = daw_rows()
        cases = [
            ("a row missing", rows.replace("1024 4 1.0 1.2 1.2 1.2 1.2 1.2\n", ""), "has no figure for 1024/4"),
            ("a repetition short", rows.replace("64 256 1.0 1.2 1.2 1.2 1.2 1.2\n", "", 1),
             "2 repetitions at block 64, 256 instances, not 3"),
            ("not a number", rows.replace("1024 1 1.0 1.2 1.2 1.2 1.2 1.2", "1024 1 1.0 nan 1.2 1.2 1.2 1.2", 1),
             "in0.txt:11: 'nan' is not"),
            ("a word short", rows + "64 1 1.0 1.2 1.2 1.2 1.2\n", "7 words, not 8"),
            ("a DLL time of 0", daw_rows({(64, 4): [(0.0, 1.2, 1.2, 1.2, 1.2, 1.2)] * 3}),
             "block 64, 4 instances: the DLL's time: a division by 0"),
            ("no timings", "# nothing timed\n", "holds no timings"),
        ]
        for label, text, message in cases:
            with self.subTest(label):
                code, out, err = run("DawReport.py", text)
                self.assertEqual(code, 1, out)
                self.assertIn(message, err)


def instances_lines(ratios):
    """krakle_instances' lines at blocks 64 and 1024, 1 instance: each case
    at 2 ns and the ratio to its floor that ratios gives (default 2.0)."""
    lines = ["instance\t320\t112\t200", "# 1 repetitions"]
    for block in (64, 1024):
        lines.append(f"floor/1/{block}\t1.0")
        for kind in ("held", "all_varying"):
            lines.append(f"{kind}/1/{block}\t2.0\t{ratios.get((kind, block), 2.0)}")
    return "\n".join(lines) + "\n"


class PerSample(unittest.TestCase):
    def test_table_and_goal(self):
        # all_varying at 64: 2.3 over the DLL's 2.0 is 1.15x, missed; at 1024 1.1x, met
        lv2 = instances_lines({("all_varying", 64): 2.3, ("all_varying", 1024): 2.2, ("held", 64): 3.0})
        code, out, err = run("PerSampleReport.py", instances_lines({}), lv2)
        self.assertEqual(code, 0, err)
        lines = out.splitlines()
        self.assertIn("| all_varying | 64 | 1 | 2.00 | 2.00 | 2.00x | 2.30x | 1.15x | MISSED |", lines)
        self.assertIn("| all_varying | 1024 | 1 | 2.00 | 2.00 | 2.00x | 2.20x | 1.10x | met |", lines)
        self.assertIn("| held | 64 | 1 | 2.00 | 2.00 | 2.00x | 3.00x | 1.50x |  |", lines)  # no goal held
        self.assertIn("1 of 2 met", out)

    def test_bad_input_fails_naming_it(self):
        good = instances_lines({})
        cases = [
            ("a run missing from the plug-in's", good, good.replace("all_varying/1/1024\t2.0\t2.0\n", ""),
             "has no figure for all_varying/1/1024"),
            ("no ratio to the floor", good, good.replace("held/1/64\t2.0\t2.0", "held/1/64\t2.0"),
             "held/1/64 has no ratio to its floor"),
            ("a DLL ratio of 0", good.replace("held/1/64\t2.0\t2.0", "held/1/64\t2.0\t0"), good,
             "held, 1 instances, block 64: the DLL's ratio to its floor: a division by 0"),
            ("not a run", good + "held/x\t1.0\t1.0\n", good, "held/x is not a run"),
        ]
        for label, dll, lv2, message in cases:
            with self.subTest(label):
                code, out, err = run("PerSampleReport.py", dll, lv2)
                self.assertEqual(code, 1, out)
                self.assertIn(message, err)


class PdBesideDll(unittest.TestCase):
    # One object, a stretch of 1000 ms at 1 MHz: 1 ms over the empty patch is 1 ns a sample.
    pd = "stretch/1\t1000\n" + "".join(f"{kind}/1\t{ms}\n" for kind, ms in
                                       (("empty", 10), ("held", 11.5), ("varying", 17.7), ("noise", 11)) * 2)

    def test_table_and_goal(self):
        dll = "held/1/64\t1.0\t1.0\nall_varying/1/64\t7.0\t5.0\n"
        code, out, err = run("PdReport.py --rate 1000000 --title t --dll", dll, self.pd)
        self.assertEqual(code, 0, err)
        self.assertIn("| 1 | 1.50 | 1.00 | 1.50x | 7.70 | 7.00 | 1.10x | met |", out.splitlines())
        code, out, err = run("PdReport.py --rate 1000000 --title t --dll", dll.replace("7.0", "6.0"), self.pd)
        self.assertIn("| 1.28x | MISSED |", out)

    def test_a_count_the_dll_lacks_fails(self):
        code, out, err = run("PdReport.py --rate 1000000 --title t --dll", "held/1/64\t1.0\t1.0\n", self.pd)
        self.assertEqual(code, 1, out)
        self.assertIn("has no figure for all_varying/1/64", err)


if __name__ == "__main__":
    unittest.main()
