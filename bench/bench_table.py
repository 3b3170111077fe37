"""Prints the bench's table from the raw figures that scripts/bench.sh keeps.

usage: bench_table.py RESULTS_DIR SECONDS CLOCK_TICKS_PER_SECOND
  idle.txt:            "<kind> <run> <Quillory ticks> <floor ticks> <Quillory peak kB> <floor peak kB>
                        <Quillory live threads' us> <floor live threads' us>" (the last two are
                        finer than the ticks, but miss threads that ended; not in the table)
  reaction-<from>.txt: "<reaction ms> <service ms> <requests>" or "timeout", one line per change
"""
import os
import statistics
import sys

CYCLE_MS = 1000
GOALS = {"cpu": 1.5, "memory": 1.3}
KINDS = [("untitled", "no titled window in front"), ("titled", "a titled window in front")]
REACTIONS = [("titled", "from one title to another"), ("untitled", "from no title to a title")]


def spread(values, digits=0):
    """median [min-max] of the values that are there."""
    values = [v for v in values if v is not None]
    if not values:
        return "-"
    fmt = "{:.%df}" % digits
    return "%s [%s-%s]" % (fmt.format(statistics.median(values)), fmt.format(min(values)), fmt.format(max(values)))


def ratio(a, b):
    return a / b if b else None


def main():
    results, seconds, ticks_per_second = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])
    runs = {}
    with open(os.path.join(results, "idle.txt")) as idle:
        for line in idle:
            kind, _, q_ticks, f_ticks, q_peak, f_peak = line.split()[:6]
            runs.setdefault(kind, []).append((int(q_ticks), int(f_ticks), int(q_peak), int(f_peak)))
    with open(os.path.join(results, "imports.txt")) as imports:
        dlls = imports.read().split()

    # CPU per minute, so that short development runs read on the same scale.
    per_minute = 1000.0 / ticks_per_second * 60.0 / seconds
    count = max(len(v) for v in runs.values()) if runs else 0
    print()
    print("Quillory (64-bit build under Wine 8, signed in against the reference service on")
    print("127.0.0.1) beside a floor program with the same idle duty and the same %d system DLLs." % len(dlls))
    print("Median [min-max] of %d runs of %g s; ratios are taken within each run." % (count, seconds))
    print()
    row = "{:<34}{:<20}{:<20}{:<18}{}"
    print(row.format("Idle CPU (ms per minute)", "Quillory", "Floor", "Ratio", "Goal"))
    for kind, label in KINDS:
        samples = runs.get(kind, [])
        print(row.format("  " + label,
                         spread([q * per_minute for q, _, _, _ in samples]),
                         spread([f * per_minute for _, f, _, _ in samples]),
                         spread([ratio(q, f) for q, f, _, _ in samples], 2),
                         "<= %.1f" % GOALS["cpu"]))
    print(row.format("Peak resident memory (MB)", "", "", "", ""))
    for kind, label in KINDS:
        samples = runs.get(kind, [])
        print(row.format("  after " + label.replace(" in front", ""),
                         spread([q / 1024 for _, _, q, _ in samples], 1),
                         spread([f / 1024 for _, _, _, f in samples], 1),
                         spread([ratio(q, f) for _, _, q, f in samples], 2),
                         "<= %.1f" % GOALS["memory"]))

    print()
    row = "{:<38}{:<8}{:<8}{:<20}{:<18}{}"
    print(row.format("Reaction, title change to tray (ms)", "Median", "Worst", "Service med/worst",
                     "Rest med/worst", "Goal"))
    for kind, label in REACTIONS:
        path = os.path.join(results, "reaction-%s.txt" % kind)
        if not os.path.exists(path):
            continue
        with open(path) as reaction:
            lines = [line.split() for line in reaction if line.strip()]
        shown = [(float(r), float(s)) for r, s, _ in (l for l in lines if len(l) == 3)]
        missed = sum(1 for l in lines if l == ["timeout"])
        if not shown:
            print(row.format("  " + label, "-", "-", "-", "-", "no change reached the tray"))
            continue
        reactions = [r for r, _ in shown]
        services = [s for _, s in shown]
        rests = [r - s for r, s in shown]
        note = "rest <= %d" % CYCLE_MS
        if missed:
            note += "; %d of %d never shown" % (missed, len(lines))
        print(row.format("  %s (%d)" % (label, len(lines)),
                         "%.0f" % statistics.median(reactions), "%.0f" % max(reactions),
                         "%.0f / %.0f" % (statistics.median(services), max(services)),
                         "%.0f / %.0f" % (statistics.median(rests), max(rests)), note))
    print()
    print("Service: the same requests sent again one after the other by a client under Wine.")
    print("Rest: reaction minus service, that is the wait for the next cycle and the program's own work.")


if __name__ == "__main__":
    main()
