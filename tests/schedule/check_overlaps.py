#!/usr/bin/env python3
"""check_overlaps.py -- after a run of tools/test: did a test that counts time share the processor
with a heavy one? Reads ctest's own record of each pass (its output: a "Start N: NAME" line when a
test starts, a "K/M Test #N: NAME ..." line when it ends, in the order they happened) and the run's
stage times (tools/test's stage-times.txt: name, start, length in seconds).

  check_overlaps.py TESTS_JSON STAGE_TIMES TIMING_STAGE_PREFIX LOG...

TESTS_JSON is `ctest --show-only=json-v1` of the run's test folder: each test's labels give its kind
(counts_time: its verdict rests on wall-clock time; heavy: a browser, Wine or a compiler). Fails
when two tests share a name (ctest would have given each the other's kind), and, naming both, when within one pass a test that counts time ran while a heavy one ran, or when a stage
whose name starts with TIMING_STAGE_PREFIX (a pass of the tests that count time) overlapped a stage
run beside the others (the package and sanitizer builds: the names ending in "(beside)").
"""
import json
import re
import sys

START = re.compile(r"^\s*Start\s+(\d+): (\S+)\s*$")
END = re.compile(r"^\s*\d+/\d+ Test\s+#(\d+): (\S+) ")


def alike_named(path):
    """Names that two tests of the run share: ctest sets a property on every test of a name, so
    each would take the other's labels and fixtures."""
    with open(path) as f:
        names = [test["name"] for test in json.load(f)["tests"]]
    return sorted({name for name in names if names.count(name) > 1})


def kinds(path):
    with open(path) as f:
        tests = json.load(f)["tests"]
    # Keyed by ctest's number of the test (its place in the list, from 1), which the passes'
    # outputs give too.
    timing, heavy = set(), set()
    for number, test in enumerate(tests, 1):
        labels = []
        for prop in test.get("properties", []):
            if prop["name"] == "LABELS":
                labels = prop["value"]
        if "counts_time" in labels:
            timing.add(number)
        if "heavy" in labels:
            heavy.add(number)
    return timing, heavy


def overlaps_in_log(path, timing, heavy):
    """Pairs (timing test, heavy test) that ran at once in the ctest output at path."""
    running = {}
    found = []
    with open(path, errors="replace") as f:
        for line in f:
            started = START.match(line)
            if started:
                number, name = int(started.group(1)), started.group(2)
                for other, other_name in running.items():
                    if number in timing and other in heavy:
                        found.append((name, other_name))
                    elif number in heavy and other in timing:
                        found.append((other_name, name))
                running[number] = name
                continue
            ended = END.match(line)
            if ended:
                running.pop(int(ended.group(1)), None)
    return found


def stage_overlaps(path, timing_prefix):
    stages = []
    with open(path) as f:
        for line in f:
            parts = line.rstrip("\n").split("\t")
            if len(parts) >= 3:
                stages.append((parts[0], int(parts[1]), int(parts[1]) + int(parts[2])))
    passes = [s for s in stages if s[0].startswith(timing_prefix)]
    beside = [s for s in stages if s[0].endswith("(beside)")]
    return [(p[0], b[0]) for p in passes for b in beside if b[1] < p[2] and p[1] < b[2]]


def main(argv):
    if len(argv) < 4:
        print(__doc__.strip().splitlines()[3], file=sys.stderr)
        return 2
    timing, heavy = kinds(argv[1])
    problems = ["more than one test is named %s: each takes the others' labels and fixtures" % name
                for name in alike_named(argv[1])]
    for timed, other in stage_overlaps(argv[2], argv[3]):
        problems.append("the stage \"%s\" ran while \"%s\" did" % (timed, other))
    for log in argv[4:]:
        for timed, other in overlaps_in_log(log, timing, heavy):
            problems.append("%s (counts time) ran beside %s (heavy) in %s" % (timed, other, log))
    for problem in problems:
        print("error: " + problem, file=sys.stderr)
    if not problems:
        print("no test that counts time ran beside a heavy one (%d count time, %d heavy)"
              % (len(timing), len(heavy)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
