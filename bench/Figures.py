"""Reading, checking and printing benchmark figures: the one way every report
here (BenchReport.py, InstancesReport.py, PdReport.py, Lv2Report.py,
DawReport.py, EngineReport.py, WebReport.py) reads what a benchmark program
printed and prints its tables.

A reader takes one program's output and fails, naming the file and line, on
a line it cannot read or a figure that is not a finite number; require()
fails when a figure a table needs is missing (a run renamed or left out);
cell() and ratio() format a figure for a table and fail on one that is not a
finite number, quotient() on a division by zero (a floor of 0, say). Failing
is exiting 1 with the message, so a broken benchmark fails the script that
runs it, and the smoke runs in CI with it.
"""
import json
import math
import statistics


def fail(message):
    raise SystemExit(f"bench figures: {message}")


def number(text, where):
    """text as a finite float, or fail naming where it stood."""
    try:
        value = float(text)
    except ValueError:
        value = math.nan
    if not math.isfinite(value):
        fail(f"{where}: {text!r} is not a number")
    return value


def _lines(path):
    try:
        with open(path) as lines:
            return lines.readlines()
    except OSError as error:
        fail(f"cannot read {path}: {error.strerror}")


def read_named(path, fields=1, repeated=False):
    """The lines "NAME<TAB>FIGURE..." of a benchmark program (lines that
    start with # and empty ones skipped): NAME to its figures, a list of at
    least `fields` numbers; with repeated, NAME to one such list per line, in
    the order of the lines (a figure timed round after round). A name given
    twice fails unless repeated."""
    named = {}
    for line_number, line in enumerate(_lines(path), 1):
        if line.startswith("#") or not line.strip():
            continue
        where = f"{path}:{line_number}"
        name, *rest = line.rstrip("\n").split("\t")
        if len(rest) < fields:
            fail(f"{where}: {len(rest)} figures, not {fields} or more: {line.rstrip()}")
        values = [number(text, where) for text in rest]
        if repeated:
            named.setdefault(name, []).append(values)
        elif name in named:
            fail(f"{where}: {name} a second time")
        else:
            named[name] = values
    return named


def read_marked(path, mark, fields=1):
    """The comment lines "# MARK<TAB>NAME<TAB>WORD..." of a benchmark
    program (what it says about the run, not a figure): NAME to its list of
    at least `fields` words. A name given twice fails."""
    marked = {}
    for line_number, line in enumerate(_lines(path), 1):
        if not line.startswith(f"# {mark}\t"):
            continue
        where = f"{path}:{line_number}"
        name, *rest = line.rstrip("\n").split("\t")[1:]
        if len(rest) < fields:
            fail(f"{where}: {len(rest)} words after {name!r}, not {fields} or more: {line.rstrip()}")
        if name in marked:
            fail(f"{where}: {mark} {name} a second time")
        marked[name] = rest
    return marked


def read_rows(path, columns):
    """The lines of words a script or program printed (lines that start with
    # and empty ones skipped), each with one word per entry of columns:
    str keeps the word, int reads a whole number, float a finite number.
    Returns one tuple per line, in the order of the lines."""
    rows = []
    for line_number, line in enumerate(_lines(path), 1):
        if line.startswith("#") or not line.strip():
            continue
        where = f"{path}:{line_number}"
        words = line.split()
        if len(words) != len(columns):
            fail(f"{where}: {len(words)} words, not {len(columns)}: {line.rstrip()}")
        row = []
        for kind, word in zip(columns, words):
            if kind is int:
                try:
                    row.append(int(word))
                except ValueError:
                    fail(f"{where}: {word!r} is not a whole number")
            elif kind is float:
                row.append(number(word, where))
            else:
                row.append(word)
        rows.append(tuple(row))
    return rows


def read_benchmark_json(path, counter="ns_per_sample", scale=1e9):
    """Google Benchmark's JSON: each run's median aggregate, its counter
    times scale (ns_per_sample is counted in seconds)."""
    try:
        runs = json.loads("".join(_lines(path)))["benchmarks"]
    except (ValueError, KeyError, TypeError):
        fail(f"{path}: not Google Benchmark's JSON")
    medians = {}
    for run in runs:
        if run.get("aggregate_name") == "median":
            medians[run["run_name"]] = number(run.get(counter, "missing"), f"{path}: {run['run_name']}") * scale
    return medians


def read_lv2bench(path):
    """The lines "BLOCK SAMPLES SECONDS URI" of lv2bench runs (its header
    lines, starting with #, skipped): (URI, BLOCK) to the ns per sample of
    every run, in order."""
    runs = {}
    for line_number, line in enumerate(_lines(path), 1):
        if line.startswith("#") or not line.strip():
            continue
        where = f"{path}:{line_number}"
        words = line.split()
        if len(words) != 4:
            fail(f"{where}: not a line of lv2bench: {line.rstrip()}")
        block, samples, seconds = (number(word, where) for word in words[:3])
        if samples <= 0:
            fail(f"{where}: no samples timed")
        runs.setdefault((words[3], int(block)), []).append(seconds / samples * 1e9)
    return runs


def require(figures, names, source):
    """Fails unless figures (a dict) holds every one of names (a name that
    is a tuple is shown as its parts joined by /)."""
    missing = [name for name in names if name not in figures]
    if missing:
        def named(name):
            return "/".join(str(part) for part in name) if isinstance(name, tuple) else str(name)
        shown = ", ".join(named(name) for name in missing[:5]) + (", ..." if len(missing) > 5 else "")
        fail(f"{source} has no figure for {shown} ({len(missing)} missing; a run renamed or left out?)")


def median(values, what="a median"):
    if not values:
        fail(f"no figures for {what}")
    return statistics.median(values)


def quotient(top, bottom, what="a ratio"):
    """top / bottom, failing when bottom is 0."""
    if bottom == 0:
        fail(f"{what}: a division by 0")
    return top / bottom


def cell(value, form, what="a figure"):
    """value formatted by form (as in f"{value:form}"), failing unless it
    is a finite number."""
    if value is None or not math.isfinite(value):
        fail(f"{what} is not a number: {value!r}")
    return format(value, form)


def ratio(value, form=".2f", what="a ratio"):
    """A ratio as the tables print it: 1.23x."""
    return cell(value, form, what) + "x"


def markdown(header, rows):
    """The lines of a markdown table, every column right-aligned; rows hold
    the cells as they are printed (from cell() and ratio())."""
    lines = ["| " + " | ".join(header) + " |", "|" + "---:|" * len(header)]
    for row in rows:
        if len(row) != len(header):
            fail(f"a row of {len(row)} cells in a table of {len(header)} columns")
        lines.append("| " + " | ".join(row) + " |")
    return lines
