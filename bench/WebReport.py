#!/usr/bin/env python3
"""Prints the table of scripts/bench-web.sh: for held and varying inputs, ns
per sample of the WebAssembly module in Chromium (plain and SIMD), of the
page's copies of the inputs into the module's memory alone (chromium-copy,
part of both modules' figures) and of the native entry (SSE2 and the
processor's best path), each with its ratio to native SSE2 and to native
best; then the goal, the SIMD module within 1.2x native SSE2 for the same
case, judged on the module's own time (its figure less the copies', as the
native entry copies nothing), with the ratio as measured beside it. Exits 1
when a figure is not a number or one is missing (Figures.py); a missed goal
is reported, not an error.

  WebReport.py FILE...

Each FILE holds lines "CASE PATH NS" (formats/web/test/bench-web.mjs prints
the browser's, bench/web_native_speed the native ones).
"""
import decimal
import sys

import Figures

CASES = ("held", "varying")
PATHS = ("chromium-plain", "chromium-simd", "chromium-copy", "native-sse2", "native-best")
GOAL = 1.2  # the SIMD module's own time over native SSE2's, at most


def fixed(value, width, what):
    """value with two decimals, right-aligned in width, rounded as the table
    always was (half away from zero on the exact binary value, as
    JavaScript's toFixed)."""
    Figures.cell(value, ".2f", what)
    exact = decimal.Decimal(value).quantize(decimal.Decimal("0.01"), rounding=decimal.ROUND_HALF_UP)
    return str(exact).rjust(width)


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    figures = {}
    for path in sys.argv[1:]:
        for case, route, ns in Figures.read_rows(path, (str, str, float)):
            if (case, route) in figures:
                Figures.fail(f"{path}: {case} {route} a second time")
            figures[case, route] = ns
    Figures.require(figures, [(case, route) for case in CASES for route in PATHS], " and ".join(sys.argv[1:]))
    print("ns per sample, blocks of 128 (the best of five runs of 0.3 s); ratios to native SSE2 and native best")
    print("case     path             ns/sample   / sse2   / best")
    for case in CASES:
        for route in PATHS:
            ns = figures[case, route]
            what = f"{case} {route}"
            sse2 = Figures.quotient(ns, figures[case, "native-sse2"], what + " / sse2")
            best = Figures.quotient(ns, figures[case, "native-best"], what + " / best")
            print(f"{case:<8} {route:<16} {fixed(ns, 9, what)}   {fixed(sse2, 6, what + ' / sse2')}   "
                  f"{fixed(best, 6, what + ' / best')}")
    print(f"goal: the SIMD module's own time (chromium-simd less chromium-copy) at most {GOAL}x native SSE2")
    for case in CASES:
        own = figures[case, "chromium-simd"] - figures[case, "chromium-copy"]
        if own <= 0:
            Figures.fail(f"{case}: the copies alone took as long as the SIMD module's render with them")
        what = f"{case} goal"
        ratio = Figures.quotient(own, figures[case, "native-sse2"], what)
        measured = Figures.quotient(figures[case, "chromium-simd"], figures[case, "native-sse2"], what + " as measured")
        verdict = "met" if ratio <= GOAL else "MISSED"
        print(f"goal {case:<8} {fixed(own, 6, what)} ns / {fixed(figures[case, 'native-sse2'], 6, what)} ns = "
              f"{fixed(ratio, 4, what)}x  {verdict}  (as measured, the copies included: "
              f"{fixed(measured, 4, what + ' as measured')}x)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
