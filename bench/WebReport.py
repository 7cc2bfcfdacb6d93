#!/usr/bin/env python3
"""Prints the table of scripts/bench-web.sh: for held and varying inputs, ns
per sample of the WebAssembly module in Chromium (plain and SIMD) and of the
native entry (SSE2 and the processor's best path), each with its ratio to
native SSE2 and to native best. Exits 1 when a figure is not a number or one
is missing (Figures.py).

  WebReport.py FILE...

Each FILE holds lines "CASE PATH NS" (formats/web/test/bench-web.mjs prints
the browser's, bench/web_native_speed the native ones).
"""
import decimal
import sys

import Figures

CASES = ("held", "varying")
PATHS = ("chromium-plain", "chromium-simd", "native-sse2", "native-best")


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
    return 0


if __name__ == "__main__":
    sys.exit(main())
