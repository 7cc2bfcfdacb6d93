#!/usr/bin/env python3
"""Checks a benchmark report for the smoke runs: every line matching --rows
(a regular expression) holds only numbers where its figures stand, so that a
renamed benchmark, a figure left empty or a nan fails the run. A markdown row
(starting with |) has every cell a number, optionally with a trailing x; any
other row, after its first --labels words, has every word a number (with an
optional x) or met / MISSED; with --ratios, a row of words, only its words
ending in x (before a trailing , : or ;) are figures, each a number. Exits 1
naming the first bad line, or when the rows are fewer than --count or one has
fewer than --fields figures.

  CheckFigures.py --rows REGEX --count N --fields K [--labels L | --ratios] FILE
"""
import argparse
import math
import re
import sys

VERDICTS = {"met", "MISSED"}


def number(text):
    text = text[:-1] if text.endswith("x") else text
    try:
        return math.isfinite(float(text))
    except ValueError:
        return False


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rows", required=True)
    parser.add_argument("--count", type=int, required=True)
    parser.add_argument("--fields", type=int, required=True)
    parser.add_argument("--labels", type=int, default=0)
    parser.add_argument("--ratios", action="store_true")
    parser.add_argument("file")
    args = parser.parse_args()
    rows = re.compile(args.rows)
    seen = 0
    for number_of_line, line in enumerate(open(args.file), 1):
        line = line.rstrip("\n")
        if not rows.search(line):
            continue
        seen += 1
        if line.startswith("|"):
            figures = [cell.strip() for cell in line.strip().strip("|").split("|")]
        elif args.ratios:
            figures = [w for w in (w.rstrip(",:;") for w in line.split()) if w.endswith("x")]
        else:
            figures = [w for w in line.replace("|", " ").split()[args.labels:] if w not in VERDICTS]
        bad = [f for f in figures if not number(f)]
        if bad or len(figures) < args.fields:
            sys.exit(f"{args.file}:{number_of_line}: not all figures are numbers ({bad or len(figures)}): {line}")
    if seen < args.count:
        sys.exit(f"{args.file}: {seen} rows of figures, expected {args.count}")
    print(f"{args.file}: {seen} rows, every figure a number")
    return 0


if __name__ == "__main__":
    sys.exit(main())
