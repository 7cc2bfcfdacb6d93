#!/usr/bin/env python3
"""Prints the tables of scripts/bench-sc.sh and scripts/bench-csound.sh:
Krakle's UGen or opcode beside the engine's own generators, for 1 and 256
voices, the median ns per voice-sample of every kind over its floor (the
ramps' for the kinds whose inputs vary, DC or zeros for the others; the
floors over nothing, the ramps over the floor in scsynth), then Krakle's
ratios to the others with their goals, each marked met or MISSED; what
stands for the engine's Cauchy generator where it has none; and the noise
library alone in the same run (krakle_library_instances, held, blocks of
64): its ns per sample, its ratio to its floor loop, Krakle held over it,
and the ratio each held goal would come to with the library's figure in
Krakle's place. Exits 0 when goals are missed (it reports), 1 when a figure
is not a number or a kind has no timing at a voice count (Figures.py).

  EngineReport.py [--smoke] sc TIMES LIBRARY
  EngineReport.py [--smoke] csound SECTIONS MARKS LIBRARY

--smoke: the scripts' short runs (CI's), where a kind's cost over its floor
can come out at 0 or below (a millisecond's difference between two
processes of their own): a ratio to or of such a figure is shown as "-"
and its goal as "unmeasured" instead of failing.

TIMES: a line "KIND VOICES SECONDS NS" per scsynth process (a score of
SECONDS audio seconds and VOICES voices, NS its wall time in ns), round
after round; its figure is the median wall time less the floor's, per
voice-sample. SECTIONS: a line "MARK KIND VOICES SECONDS" per section of the
csound run, which the marker MARK opens and the next one closes; MARKS: a
line "MARK TIME" per marker (rtclock, in seconds); a figure there is the
median over the rounds of each section's ns per voice-sample, less the
floor's median. LIBRARY: krakle_library_instances' lines for the held case
at 1 and 256 instances and blocks of 64.
"""
import sys

import Figures

RATE = 48000
VOICES = (1, 256)
SMOKE = False


def ratio(top, bottom, what):
    """top / bottom; None in a smoke run when either is not above 0."""
    if SMOKE and (top <= 0 or bottom <= 0):
        return None
    return Figures.quotient(top, bottom, what)


def cell(value, form, what):
    return f"{'-':>8}" if value is None else Figures.cell(value, form, what)

# Per engine: its kinds in the order of the table, the note on the first
# table's header, and the ratios (label, top kind, bottom kind, goal).
ENGINES = {
    "sc": {
        "kinds": ("floor", "ramps", "krakle", "krakle-varying", "white", "tan", "law-varying", "crackle", "dust"),
        "note": "(over the floor: DC, or the ramps for the varying kinds)",
        "ratios": (
            ("krakle held / WhiteNoise", "krakle", "white", "<= 1.5"),
            ("tan chain / krakle held", "tan", "krakle", ">= 5"),
            ("12-UGen law / krakle varying", "law-varying", "krakle-varying", ">= 5"),
            ("Crackle / krakle held", "crackle", "krakle", ""),
            ("Dust / krakle held", "dust", "krakle", ""),
        ),
        "cauchy": ("SuperCollider has no Cauchy generator of its own. Standing for it: the tan chain",
                   "(WhiteNoise -> * -> tan -> *, fixed parameters) against Krakle held, and the 12-UGen",
                   "law (Krakle's f, h and truncated tangent from Gain, Range and Sparse changing every",
                   "sample) against Krakle varying."),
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
        "cauchy": (),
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


def library_figures(path):
    """krakle_library_instances' held lines at blocks of 64: voices to (ns
    per sample, ns of its floor loop)."""
    named = Figures.read_named(path)
    names = [f"{case}/{voices}/64" for voices in VOICES for case in ("floor", "held")]
    Figures.require(named, names, path)
    return {voices: (named[f"held/{voices}/64"][0], named[f"floor/{voices}/64"][0]) for voices in VOICES}


def print_library(engine, figures, library):
    """The library alone: its figures, Krakle held over it, and each held
    goal's ratio with the library's figure in Krakle's place."""
    rows = [("ns/sample", lambda v: library[v][0]),
            ("/ its floor loop", lambda v: Figures.quotient(library[v][0], library[v][1], f"the floor loop at {v}")),
            ("krakle held / the library", lambda v: ratio(figures["krakle", v], library[v][0],
                                                           f"the library at {v}"))]
    for label, top, bottom, goal in engine["ratios"]:
        if top == "krakle" and goal:
            rows.append((f"the library / {label.split(' / ')[1]}",
                         lambda v, b=bottom: ratio(library[v][0], figures[b, v], f"{b} at {v} voices")))
    print()
    print(f"{'the noise library alone':<34} {'1':>8} {'256':>8}   (held, blocks of 64, instances)")
    for label, figure in rows:
        print(f"{label:<34}" + "".join(" " + cell(figure(v), "8.2f", f"{label} at {v}") for v in VOICES))


def print_tables(engine, figures):
    print(f"{'ns/voice-sample':<16} {'1 voice':>8} {'256':>8}   {engine['note']}")
    for kind in engine["kinds"]:
        print(f"{kind:<16}" + "".join(" " + cell(figures[kind, v], "8.2f", f"{kind} at {v} voices") for v in VOICES))
    print()
    print(f"{'ratio':<34} {'1 voice':>8} {'256':>8} goal")
    for label, top, bottom, goal in engine["ratios"]:
        line, missed, unmeasured = f"{label:<34}", False, False
        for voices in VOICES:
            r = ratio(figures[top, voices], figures[bottom, voices], f"{label} at {voices} voices")
            line += " " + cell(r, "8.2f", f"{label} at {voices} voices")
            if goal and r is None:
                unmeasured = True
            elif goal:
                relation, bound = goal.split()
                missed |= (r > float(bound)) if relation == "<=" else (r < float(bound))
        met = "MISSED" if missed else "unmeasured" if unmeasured else "met"
        print(line + (f"  {goal} {met}" if goal else ""))
    if engine["cauchy"]:
        print()
        print("\n".join(engine["cauchy"]))


def main():
    global SMOKE
    if "--smoke" in sys.argv:
        SMOKE = True
        sys.argv.remove("--smoke")
    files = {"sc": 2, "csound": 3}
    if len(sys.argv) < 2 or files.get(sys.argv[1]) != len(sys.argv) - 2:
        print(__doc__, file=sys.stderr)
        return 2
    engine = ENGINES[sys.argv[1]]
    read = sc_figures if sys.argv[1] == "sc" else csound_figures
    figures = read(engine["kinds"], *sys.argv[2:-1])
    library = library_figures(sys.argv[-1])
    print_tables(engine, figures)
    print_library(engine, figures, library)
    return 0


if __name__ == "__main__":
    sys.exit(main())
