"""Prints the bench's table from the raw figures that scripts/bench.sh keeps.

usage: bench_table.py RESULTS_DIR SECONDS ONE_WAY_DELAY_MS
  idle.txt:            "<kind> <run> <Quillory ticks> <floor ticks> <Quillory peak kB> <floor peak kB>
                        <Quillory live threads' us> <floor live threads' us>
                        <Quillory process clock us> <floor process clock us>"; the table's CPU
                        figures are the process clocks (every thread, ended ones too); the
                        ticks and the live threads' sums are kept as checks
  reaction-<from>.txt, network-reaction-<from>.txt:
                       "<reaction ms> <service ms or -> <requests> <start epoch ms>" or
                       "timeout", one line per change
  relay-log.txt:       the network run's relay log (bench/delay_relay.py)
Exits 1 when a part's figures are missing.
"""
import os
import statistics
import sys

CYCLE_MS = 1000
GOALS = {"cpu": 1.5, "memory": 1.3, "network": 1.2}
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


def read_reactions(path):
    """(shown, missed): shown as (reaction ms, service ms or None, requests, start epoch ms)."""
    with open(path) as reaction:
        lines = [line.split() for line in reaction if line.strip()]
    shown = [(float(r), None if s == "-" else float(s), int(n), float(t)) for r, s, n, t in (l for l in lines if len(l) == 4)]
    return shown, sum(1 for l in lines if l == ["timeout"])


def read_relay(path):
    """Per connection: its accept time and its events [(ms, "up"|"down")] in time order."""
    accepts, events = {}, {}
    with open(path) as log:
        for line in log:
            fields = line.split()
            if fields[0] == "accept":
                accepts[fields[2]] = float(fields[1])
            elif fields[0] in ("up", "down"):
                events.setdefault(fields[2], []).append((float(fields[1]), fields[0]))
    for connection in events.values():
        connection.sort()
    return accepts, events


def exchanges(connection_events):
    """The intervals in which the client waited on one connection: from the first bytes it
    sent after an answer (or at the start) to the last bytes that reached it before it sent
    again. A TLS handshake is a few such exchanges, a request on a warm connection one."""
    spans, start, last_down = [], None, None
    for ms, direction in connection_events:
        if direction == "up":
            if start is None:
                start = ms
            elif last_down is not None:
                spans.append((start, last_down))
                start, last_down = ms, None
        elif start is not None:
            last_down = ms
    if start is not None and last_down is not None:
        spans.append((start, last_down))
    return spans


def union_ms(spans, low, high):
    """Length of the union of the spans, clipped to [low, high]."""
    total, reach = 0.0, low
    for a, b in sorted((max(a, low), min(b, high)) for a, b in spans):
        if b <= a or b <= reach:
            continue
        total += b - max(a, reach)
        reach = b
    return total


def idle_table(results, seconds):
    runs = {}
    with open(os.path.join(results, "idle.txt")) as idle:
        for line in idle:
            fields = line.split()
            if len(fields) != 10:
                sys.exit("bench_table: idle.txt line without the process clocks: %r" % line)
            kind, q_peak, f_peak, q_clock, f_clock = fields[0], int(fields[4]), int(fields[5]), int(fields[8]), int(fields[9])
            runs.setdefault(kind, []).append((q_clock, f_clock, q_peak, f_peak))
    with open(os.path.join(results, "imports.txt")) as imports:
        dlls = imports.read().split()
    if not all(runs.get(kind) for kind, _ in KINDS):
        sys.exit("bench_table: idle figures missing")

    # CPU per minute, so that short development runs read on the same scale.
    per_minute = 60.0 / seconds / 1000.0
    count = max(len(v) for v in runs.values())
    print()
    print("Quillory (64-bit build under Wine 8, signed in against the reference service on")
    print("127.0.0.1) beside a floor program with the same idle duty and the same %d system DLLs." % len(dlls))
    print("Median [min-max] of %d runs of %g s; ratios are taken within each run; %d cores." % (count, seconds, os.cpu_count()))
    print()
    row = "{:<34}{:<20}{:<20}{:<18}{}"
    print(row.format("Idle CPU (ms per minute)", "Quillory", "Floor", "Ratio", "Goal"))
    for kind, label in KINDS:
        samples = runs[kind]
        print(row.format("  " + label,
                         spread([q * per_minute for q, _, _, _ in samples], 1),
                         spread([f * per_minute for _, f, _, _ in samples], 1),
                         spread([ratio(q, f) for q, f, _, _ in samples], 2),
                         "<= %.1f" % GOALS["cpu"]))
    print(row.format("Peak resident memory (MB)", "", "", "", ""))
    for kind, label in KINDS:
        samples = runs[kind]
        print(row.format("  after " + label.replace(" in front", ""),
                         spread([q / 1024 for _, _, q, _ in samples], 1),
                         spread([f / 1024 for _, _, _, f in samples], 1),
                         spread([ratio(q, f) for _, _, q, f in samples], 2),
                         "<= %.1f" % GOALS["memory"]))


def loopback_table(results):
    print()
    row = "{:<38}{:<8}{:<8}{:<20}{:<18}{}"
    print(row.format("Reaction, title change to tray (ms)", "Median", "Worst", "Service med/worst",
                     "Rest med/worst", "Goal"))
    for kind, label in REACTIONS:
        shown, missed = read_reactions(os.path.join(results, "reaction-%s.txt" % kind))
        if not shown:
            print(row.format("  " + label, "-", "-", "-", "-", "no change reached the tray"))
            continue
        reactions = [r for r, _, _, _ in shown]
        services = [s for _, s, _, _ in shown]
        rests = [r - s for r, s, _, _ in shown]
        note = "rest <= %d" % CYCLE_MS
        if missed:
            note += "; %d of %d never shown" % (missed, len(shown) + missed)
        print(row.format("  %s (%d)" % (label, len(shown) + missed),
                         "%.0f" % statistics.median(reactions), "%.0f" % max(reactions),
                         "%.0f / %.0f" % (statistics.median(services), max(services)),
                         "%.0f / %.0f" % (statistics.median(rests), max(rests)), note))
    print()
    print("Service: the same requests sent again one after the other by a client under Wine.")
    print("Rest: reaction minus service, that is the wait for the next cycle and the program's own work.")


def network_changes(results, kind, accepts, events, one_way_ms):
    """Per change shown: (reaction, service share, limit, requests, connections opened)."""
    shown, missed = read_reactions(os.path.join(results, "network-reaction-%s.txt" % kind))
    spans = [span for connection in events.values() for span in exchanges(connection)]
    rows = []
    for reaction, _, requests, start in shown:
        end = start + reaction
        share = union_ms(spans, start, end)
        opened = sum(1 for accepted in accepts.values() if start <= accepted <= end)
        rows.append((reaction, share, requests * 2 * one_way_ms, requests, opened))
    return rows, missed


def network_table(results, one_way_ms):
    accepts, events = read_relay(os.path.join(results, "relay-log.txt"))
    print()
    print("Over https to localhost through a link of %g ms each way (round trip %g ms)." % (one_way_ms, 2 * one_way_ms))
    row = "{:<40}{:<12}{:<16}{:<12}{:<10}{:<14}{}"
    print(row.format("Reaction, title change to tray (ms)", "Med/worst", "Service med/wst", "Limit med", "Requests",
                     "Connections", "Goal"))
    goal = "warm service <= %.1f x limit" % GOALS["network"]
    for kind, label in REACTIONS:
        rows, missed = network_changes(results, kind, accepts, events, one_way_ms)
        if not rows:
            print(row.format("  " + label, "-", "-", "-", "-", "-", "no change reached the tray"))
            continue
        note = goal + ("; %d of %d never shown" % (missed, len(rows) + missed) if missed else "")
        print(row.format("  %s (%d)" % (label, len(rows) + missed),
                         "%.0f / %.0f" % (statistics.median([r[0] for r in rows]), max(r[0] for r in rows)),
                         "%.0f / %.0f" % (statistics.median([r[1] for r in rows]), max(r[1] for r in rows)),
                         "%.0f" % statistics.median([r[2] for r in rows]),
                         spread([r[3] for r in rows]),
                         spread([r[4] for r in rows]), note))
        warm = [r for r in rows if r[4] == 0]
        if warm:
            print(row.format("    of which on warm connections (%d)" % len(warm),
                             "%.0f / %.0f" % (statistics.median([r[0] for r in warm]), max(r[0] for r in warm)),
                             "%.0f / %.0f" % (statistics.median([r[1] for r in warm]), max(r[1] for r in warm)),
                             "%.0f" % statistics.median([r[2] for r in warm]), "", "",
                             "service/limit %s" % spread([ratio(r[1], r[2]) for r in warm], 2)))
        else:
            print("    no change on warm connections: every one opened a connection")
    print()
    print("Service: the time in which the program waited on the link, as the relay saw it (from its first")
    print("bytes sent to the last bytes received of each exchange, handshakes included). Limit: the")
    print("change's requests times the round trip. Connections: TCP connections the relay accepted")
    print("during the change; a change that opened none ran on warm connections.")


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    results, seconds, one_way_ms = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])
    try:
        idle_table(results, seconds)
        loopback_table(results)
        network_table(results, one_way_ms)
    except FileNotFoundError as missing:
        sys.exit("bench_table: figures missing: %s" % missing.filename)


if __name__ == "__main__":
    main()
