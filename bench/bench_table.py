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
  link-check.txt:      the relay's check of its own delay (bench/delay_relay.py)
  setup.txt:           among others "clock ticks per second <n>"
Exits 1 when a part's figures are missing, when a process clock disagrees with its
checks, or when the network run's figures show that it did not run over the link: no
connection through the relay, a change without requests or whose answered exchanges are
not its requests, or a change on warm connections that waited less than its round trips.
"""
import os
import statistics
import sys

CYCLE_MS = 1000
GOALS = {"cpu": 1.5, "memory": 1.3, "network": 1.2}
# A new connection's TLS 1.3 handshake as the relay sees it: the client's hello answered by
# the server's flight, then the client's Finished and what the server sends after it.
HANDSHAKE_EXCHANGES = 2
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
    """Per connection: its accept time, its events [(ms, "up"|"down")] in time order, and
    the time of its last end or close."""
    accepts, events, ends = {}, {}, {}
    with open(path) as log:
        for line in log:
            fields = line.split()
            if fields[0] == "accept":
                accepts[fields[2]] = float(fields[1])
            elif fields[0] in ("up", "down"):
                events.setdefault(fields[2], []).append((float(fields[1]), fields[0]))
            elif fields[0] in ("end", "close"):
                ends[fields[2]] = max(ends.get(fields[2], 0.0), float(fields[1]))
    for connection in events.values():
        connection.sort()
    return accepts, events, ends


def exchanges(connection_events, connection_end=None):
    """The intervals in which the client waited on one connection: from the first bytes it
    sent after an answer (or at the start) to the last bytes that reached it before it sent
    again, as (start, end, answered). A TLS handshake is a few such exchanges, a request on
    a warm connection one. An exchange left unanswered lasts until its connection ended."""
    spans, start, last_down = [], None, None
    for ms, direction in connection_events:
        if direction == "up":
            if start is None:
                start = ms
            elif last_down is not None:
                spans.append((start, last_down, True))
                start, last_down = ms, None
        elif start is not None:
            last_down = ms
    if start is not None:
        if last_down is not None:
            spans.append((start, last_down, True))
        elif connection_end is not None:
            spans.append((start, connection_end, False))
    return spans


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


def union_ms(spans, low, high):
    """Length of the union of the spans, clipped to [low, high]."""
    total, reach = 0.0, low
    for a, b in sorted((max(a, low), min(b, high)) for a, b in spans):
        if b <= a or b <= reach:
            continue
        total += b - max(a, reach)
        reach = b
    return total


def network_changes(results, kind, relay, one_way_ms):
    """Per change shown, a dict: reaction, waited (the union of its exchanges), span (its
    first byte sent to its last byte received), limit, requests (the service's journal),
    answered (its exchanges outside handshakes that got an answer), opened (connections)."""
    accepts, events, ends = relay
    shown, missed = read_reactions(os.path.join(results, "network-reaction-%s.txt" % kind))
    spans, handshakes = [], []
    for connection, connection_events in events.items():
        for index, span in enumerate(exchanges(connection_events, ends.get(connection))):
            spans.append(span)
            handshakes.append(index < HANDSHAKE_EXCHANGES)
    rows = []
    for reaction, _, requests, start in shown:
        end = start + reaction
        inside = [(span, handshake) for span, handshake in zip(spans, handshakes) if start <= span[0] <= end]
        ups = [ms for c in events.values() for ms, d in c if d == "up" and start <= ms <= end]
        downs = [ms for c in events.values() for ms, d in c if d == "down" and start <= ms <= end]
        rows.append({
            "reaction": reaction,
            "waited": union_ms([(a, b) for (a, b, _), _ in inside], start, end),
            "span": max(downs) - min(ups) if ups and downs else 0.0,
            "limit": requests * 2 * one_way_ms,
            "requests": requests,
            "answered": sum(1 for (_, _, answered), handshake in inside if answered and not handshake),
            "opened": sum(1 for accepted in accepts.values() if start <= accepted <= end),
        })
    return rows, missed


def med_worst(values):
    return "%.0f / %.0f" % (statistics.median(values), max(values))


def network_table(results, one_way_ms):
    """Prints the network run's table; returns what makes its figures unsound."""
    relay = read_relay(os.path.join(results, "relay-log.txt"))
    faults = []
    if not relay[0]:
        faults.append("the relay accepted no connection: the program never went through it")
    with open(os.path.join(results, "link-check.txt")) as check:
        first, median, low, high, rounds, eof = check.read().split()
    round_trip = 2 * one_way_ms
    print()
    print("Over https to localhost through a link of %g ms each way (round trip %g ms)." % (one_way_ms, round_trip))
    print("The link, checked before the run by an echo through the relay: a round trip of %s ms" % median)
    print("(median of %s, %s-%s), %.1f ms over the %g ms, the relay's own lateness; a new" %
          (rounds, low, high, float(median) - round_trip, round_trip))
    print("connection's first exchange %s ms (TCP's handshake and a round trip: %g ms); the end" % (first, 2 * round_trip))
    print("of sending back in %s ms." % eof)
    print()
    row = "{:<42}{:<13}{:<12}{:<12}{:<7}{:<18}{}"
    print(row.format("Reaction, title change to tray (ms)", "Reaction", "Waited", "Span", "Limit", "Waited/limit",
                     "Span/limit"))
    for kind, label in REACTIONS:
        rows, missed = network_changes(results, kind, relay, one_way_ms)
        print("  %s (%d%s)" % (label, len(rows) + missed, ", %d never shown" % missed if missed else ""))
        for n, r in enumerate(rows, 1):
            where = "%s change %d" % (kind, n)
            if r["requests"] == 0:
                faults.append("%s: no request in the service's journal" % where)
            elif r["answered"] != r["requests"]:
                faults.append("%s: %d answered exchanges outside handshakes for %d requests"
                              % (where, r["answered"], r["requests"]))
            if r["opened"] == 0 and r["waited"] < 0.98 * r["limit"]:
                faults.append("%s: waited %.1f ms, below the round trips of its %d requests: the link did not delay"
                              % (where, r["waited"], r["requests"]))
        groups = {}
        for r in rows:
            groups.setdefault((r["requests"], r["opened"]), []).append(r)
        for (requests, opened), group in sorted(groups.items()):
            name = "%d request%s, %s (%d)" % (requests, "" if requests == 1 else "s",
                                              "warm" if opened == 0 else "%d new connection%s" % (opened, "" if opened == 1 else "s"),
                                              len(group))
            print(row.format("    " + name,
                             med_worst([r["reaction"] for r in group]),
                             med_worst([r["waited"] for r in group]),
                             med_worst([r["span"] for r in group]),
                             "%.0f" % group[0]["limit"],
                             spread([ratio(r["waited"], r["limit"]) for r in group], 2),
                             spread([ratio(r["span"], r["limit"]) for r in group], 2)))
    print()
    print("Goal: on warm connections, waited <= %.1f x limit. Rows: a change's requests and the TCP" % GOALS["network"])
    print("connections the relay accepted during it (warm: none). Limit: the requests times the round")
    print("trip. Waited: the union of the change's exchanges as the relay saw them, each from the")
    print("first bytes the program sent to the last bytes it received before it sent again: the round")
    print("trips, the service's work and the relay's lateness, TLS handshakes included; not the gaps")
    print("between an answer and the next request. Span: the change's first byte sent to its last byte")
    print("received, those gaps (WinINet's and the program's work) included. Neither holds the wait for")
    print("the watch's cycle or the tray's update, which the reaction holds.")
    return faults


def check_clocks(results):
    """The idle CPU figures against their two checks; returns the lines that disagree."""
    tick_us = None
    with open(os.path.join(results, "setup.txt")) as setup:
        for line in setup:
            if line.startswith("clock ticks per second "):
                tick_us = 1e6 / int(line.split()[-1])
    if tick_us is None:
        return ["setup.txt: no clock tick rate"]
    faults = []
    with open(os.path.join(results, "idle.txt")) as idle:
        for line in idle:
            f = line.split()
            for who, ticks, live, clock in (("Quillory", f[2], f[6], f[8]), ("floor", f[3], f[7], f[9])):
                ticks, live, clock = int(ticks), int(live), int(clock)
                # The clock's two readings enclose the others; stat truncates user and
                # system time to whole ticks at each of its two readings; a running
                # thread's schedstat lags its clock until the scheduler's next update of
                # it, at most a tick (proc(5), sched_clock accounting).
                if clock < live - tick_us:
                    faults.append("%s %s run %s: process clock %d us below its live threads' %d us"
                                  % (who, f[0], f[1], clock, live))
                if abs(clock - ticks * tick_us) > 2 * tick_us + 1000:
                    faults.append("%s %s run %s: process clock %d us against %d ticks"
                                  % (who, f[0], f[1], clock, ticks))
    return faults


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    results, seconds, one_way_ms = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])
    try:
        idle_table(results, seconds)
        loopback_table(results)
        faults = check_clocks(results) + network_table(results, one_way_ms)
    except FileNotFoundError as missing:
        sys.exit("bench_table: figures missing: %s" % missing.filename)
    for fault in faults:
        print("bench_table: %s" % fault, file=sys.stderr)
    if faults:
        sys.exit(1)


if __name__ == "__main__":
    main()
