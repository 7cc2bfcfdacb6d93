#!/usr/bin/env python3
"""Prints the tables of scripts/bench-sc.sh and scripts/bench-csound.sh:
Krakle's UGen or opcode beside the engine's own generators, for 1 and 256
voices, the median ns per voice-sample of every kind over its floor (the
ramps' for the kinds whose inputs vary, DC or zeros for the others; the
floors over nothing, the ramps over the floor in scsynth), then Krakle's
ratios to the others with their goals, each marked met or MISSED. Exits 0
when goals are missed (it reports), 1 when a figure is not a number or a kind
has no timing at a voice count (Figures.py).

  EngineReport.py sc TIMES
  EngineReport.py csound SECTIONS MARKS

TIMES: a line "KIND VOICES SECONDS NS" per scsynth process (a score of
SECONDS audio seconds and VOICES voices, NS its wall time in ns), round
after round; its figure is the median wall time less the floor's, per
voice-sample. SECTIONS: a line "MARK KIND VOICES SECONDS" per section of the
csound run, which the marker MARK opens and the next one closes; MARKS: a
line "MARK TIME" per marker (rtclock, in seconds); a figure there is the
median over the rounds of each section's ns per voice-sample, less the
floor's median.
"""
import sys

import Figures

RATE = 48000
VOICES = (1, 256)

# Per engine: its kinds in the order of the table, the note on the first
# table's header, and the ratios (label, top kind, bottom kind, goal).
ENGINES = {
    "sc": {
        "kinds": ("floor", "ramps", "krakle", "krakle-varying", "white", "tan", "tan-varying", "crackle", "dust"),
        "note": "(over the floor: DC, or the ramps for the varying kinds)",
        "ratios": (
            ("krakle held / WhiteNoise", "krakle", "white", "<= 1.5"),
            ("tan chain / krakle held", "tan", "krakle", ">= 5"),
            ("tan varying / krakle varying", "tan-varying", "krakle-varying", ""),
            ("Crackle / krakle held", "crackle", "krakle", ""),
            ("Dust / krakle held", "dust", "krakle", ""),
        ),
    },
    "csound": {
        "kinds": ("floor", "ramps", "krakle", "krakle-varying", "rand", "random", "cauchy", "tan", "tan-varying"),
        "note": "(over the floor; floor and ramps: their own)",
        "ratios": (
            ("krakle held / rand", "krakle", "rand", "<= 1.5"),
            ("krakle held / random", "krakle", "random", "<= 1.5"),
            ("cauchy / krakle held", "cauchy", "krakle", ">= 5"),
            ("unirand-tan / krakle held", "tan", "krakle", ""),
            ("unirand-tan varying / krakle varying", "tan-varying", "krakle-varying", ""),
            ("cauchy / krakle varying", "cauchy", "krakle-varying", ""),
        ),
    },
}


def floor_of(kind):
    return "ramps" if "varying" in kind else "floor"


def sc_figures(kinds, path):
    """(kind, voices) to ns per voice-sample: each process's wall time, the
    median of the rounds less the floor's median, over its voice-samples."""
    walls, seconds = {}, {}
    for kind, voices, length, ns in Figures.read_rows(path, (str, int, float, float)):
        walls.setdefault((kind, voices), []).append(ns)
        seconds[kind, voices] = length
    Figures.require(walls, [(kind, voices) for kind in kinds for voices in VOICES], path)
    wall = {key: Figures.median(times) for key, times in walls.items()}
    figures = {}
    for kind in kinds:
        for voices in VOICES:
            base = 0 if kind == "floor" else wall[floor_of(kind), voices]
            figures[kind, voices] = Figures.quotient(wall[kind, voices] - base, seconds[kind, voices] * RATE * voices,
                                                     f"{kind} at {voices} voices: its length")
    return figures


def csound_figures(kinds, sections_path, marks_path):
    """(kind, voices) to ns per voice-sample: each section's from the marks
    around it, the median of the rounds, less the floor's median (floor and
    ramps their own)."""
    at = {}
    for mark, time in Figures.read_rows(marks_path, (int, float)):
        if mark in at:
            Figures.fail(f"{marks_path}: mark {mark} a second time")
        at[mark] = time
    sections = Figures.read_rows(sections_path, (int, str, int, float))
    runs = {}
    for mark, kind, voices, length in sections:
        for needed in (mark, mark + 1):
            if needed not in at:
                Figures.fail(f"{marks_path} has no mark {needed}, which section {mark} of {sections_path} needs")
        ns = Figures.quotient((at[mark + 1] - at[mark]) * 1e9, length * RATE * voices, f"section {mark}: its length")
        runs.setdefault((kind, voices), []).append(ns)
    Figures.require(runs, [(kind, voices) for kind in kinds for voices in VOICES], sections_path)
    medians = {key: Figures.median(values) for key, values in runs.items()}
    figures = {}
    for kind in kinds:
        for voices in VOICES:
            base = 0 if kind in ("floor", "ramps") else medians[floor_of(kind), voices]
            figures[kind, voices] = medians[kind, voices] - base
    return figures


def print_tables(engine, figures):
    cell = Figures.cell
    print(f"{'ns/voice-sample':<16} {'1 voice':>8} {'256':>8}   {engine['note']}")
    for kind in engine["kinds"]:
        print(f"{kind:<16}" + "".join(" " + cell(figures[kind, v], "8.2f", f"{kind} at {v} voices") for v in VOICES))
    print()
    print(f"{'ratio':<34} {'1 voice':>8} {'256':>8} goal")
    for label, top, bottom, goal in engine["ratios"]:
        line, met = f"{label:<34}", "met"
        for voices in VOICES:
            r = Figures.quotient(figures[top, voices], figures[bottom, voices], f"{label} at {voices} voices")
            line += " " + cell(r, "8.2f", f"{label} at {voices} voices")
            if goal:
                relation, bound = goal.split()
                if (r > float(bound)) if relation == "<=" else (r < float(bound)):
                    met = "MISSED"
        print(line + (f"  {goal} {met}" if goal else ""))


def main():
    files = {"sc": 1, "csound": 2}
    if len(sys.argv) < 2 or files.get(sys.argv[1]) != len(sys.argv) - 2:
        print(__doc__, file=sys.stderr)
        return 2
    engine = ENGINES[sys.argv[1]]
    read = sc_figures if sys.argv[1] == "sc" else csound_figures
    print_tables(engine, read(engine["kinds"], *sys.argv[2:]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
