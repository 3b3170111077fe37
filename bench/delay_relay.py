"""A local link with a fixed delay, for the bench's network run: a TCP relay on 127.0.0.1
that hands every chunk on a fixed time after it arrived, in each direction, in order.

usage: delay_relay.py PORT_FILE UPSTREAM_PORT ONE_WAY_MS LOG_FILE CHECK_FILE
  First checks that its own link delays (below); then listens on a free port of 127.0.0.1
  (written to PORT_FILE once it listens) and relays each accepted connection to
  127.0.0.1:UPSTREAM_PORT.

The delay is a latency, not a throttle: chunks in flight overlap, so a long answer costs
one delay, not one per chunk. A new connection also costs the round trip of TCP's
handshake, which loopback does not: the client's first bytes go on no earlier than one
round trip after the accept, as they would leave the client on a real link. The end of a
side's sending is delayed like its bytes; a reset is passed on at once, to both sides.
Each direction holds at most MAX_BYTES_IN_FLIGHT queued, plus the one chunk being read
(CHUNK_BYTES); beyond that the relay stops reading until the far side has taken some, so
memory stays bounded whatever the peers do. Nothing else of TCP is modelled: no slow
start, no Nagle, no delayed ACK, no loss.

The check: an echo server inside the relay's own process, reached through a second
listener of the same relay code. A new connection's first exchange must take 4 delays
(TCP's handshake, then the round trip) and no more than 4 delays + FIRST_SLACK_MS; the
median of CHECK_ROUNDS further round trips on it 2 delays to 2 delays + ROUND_SLACK_MS,
none of them under 2 delays; the end of the client's sending must come back as the echo's
end no sooner than 2 delays. CHECK_FILE gets
  "<first exchange ms> <round trip median ms> <min ms> <max ms> <rounds> <end's round trip ms>"
and a failed check ends the relay with status 1 before it listens.

LOG_FILE gets one line per event, times in epoch milliseconds:
  accept <ms> <connection>
  up <ms> <connection> <bytes>      the client sent bytes (when they reached the relay)
  down <ms> <connection> <bytes>    bytes reached the client (when the relay wrote them)
  end <ms> <connection> up|down     that side ended its sending (client: up, service: down)
  end <ms> <connection> up|down reset   that side reset the connection; both sides aborted
  close <ms> <connection>
"""
import asyncio
import collections
import os
import statistics
import sys
import time

MAX_BYTES_IN_FLIGHT = 1 << 20
CHUNK_BYTES = 64 * 1024
CHECK_ROUNDS = 20
CHECK_BYTES = 64
FIRST_SLACK_MS = 10.0
ROUND_SLACK_MS = 5.0
END = None  # the queue's marker for the end of a side's sending


def clock_ms():
    """The schedule's clock: it never jumps."""
    return time.monotonic() * 1000.0


def epoch_ms():
    """The log's stamps, on the clock that the bench's other journals use."""
    return time.time() * 1000.0


class Log:
    def __init__(self, path):
        self.file = open(path, "a", buffering=1) if path else None

    def write(self, *fields):
        if self.file:
            self.file.write(" ".join(str(f) for f in fields) + "\n")


class Pipe:
    """One direction: chunks wait in arrival order until their time comes."""

    def __init__(self, reader, writer, delay_ms, on_reset, not_before_ms=0.0):
        self.reader = reader
        self.writer = writer
        self.delay_ms = delay_ms
        self.on_reset = on_reset
        self.not_before_ms = not_before_ms
        self.queue = collections.deque()
        self.bytes_in_flight = 0
        self.changed = asyncio.Condition()
        self.broken = False

    async def _put(self, due, data):
        async with self.changed:
            if self.broken:
                return
            self.queue.append((due, data))
            self.bytes_in_flight += len(data) if data else 0
            self.changed.notify_all()

    async def read_side(self, on_bytes, on_end):
        ended = False
        try:
            while True:
                async with self.changed:
                    await self.changed.wait_for(lambda: self.broken or self.bytes_in_flight < MAX_BYTES_IN_FLIGHT)
                    if self.broken:
                        return
                data = await self.reader.read(CHUNK_BYTES)
                due = max(clock_ms(), self.not_before_ms) + self.delay_ms
                if not data:
                    ended = True
                    on_end()
                    await self._put(due, END)
                    return
                on_bytes(len(data))
                await self._put(due, data)
        except (ConnectionError, OSError):
            self.on_reset(reading=True)
        finally:
            if not ended:
                await self._put(clock_ms(), END)

    async def write_side(self, on_bytes):
        try:
            while True:
                async with self.changed:
                    await self.changed.wait_for(lambda: self.queue or self.broken)
                    if self.broken:
                        return
                    due, data = self.queue[0]
                wait = (due - clock_ms()) / 1000.0
                if wait > 0:
                    await asyncio.sleep(wait)
                if data is END:
                    if self.writer.can_write_eof():
                        self.writer.write_eof()
                    return
                self.writer.write(data)
                await self.writer.drain()
                on_bytes(len(data))
                async with self.changed:
                    self.queue.popleft()
                    self.bytes_in_flight -= len(data)
                    self.changed.notify_all()
        except (ConnectionError, OSError):
            self.on_reset(reading=False)
        finally:
            await self.stop()

    async def stop(self):
        # A side that can no longer write lets the reader go, so the other end sees its
        # connection end rather than a stall.
        async with self.changed:
            self.broken = True
            self.queue.clear()
            self.bytes_in_flight = 0
            self.changed.notify_all()


class Relay:
    def __init__(self, upstream_port, one_way_ms, log):
        self.upstream_port = upstream_port
        self.one_way_ms = one_way_ms
        self.log = log
        self.connections = 0

    async def serve(self, client_reader, client_writer):
        self.connections += 1
        number = self.connections
        accepted = clock_ms()
        self.log.write("accept", "%.1f" % epoch_ms(), number)
        writers = [client_writer]
        pipes = []
        reset = []

        def stamp():
            return "%.1f" % epoch_ms()

        def on_reset(side):
            if reset:
                return
            reset.append(side)
            self.log.write("end", stamp(), number, side, "reset")
            for writer in writers:
                writer.transport.abort()
            for pipe in pipes:
                asyncio.ensure_future(pipe.stop())

        try:
            upstream_reader, upstream_writer = await asyncio.open_connection("127.0.0.1", self.upstream_port)
            writers.append(upstream_writer)
            # Reading the client or writing to it fails when the client reset; likewise the service.
            up = Pipe(client_reader, upstream_writer, self.one_way_ms,
                      lambda reading: on_reset("up" if reading else "down"), accepted + 2 * self.one_way_ms)
            down = Pipe(upstream_reader, client_writer, self.one_way_ms,
                        lambda reading: on_reset("down" if reading else "up"))
            pipes.extend((up, down))
            await asyncio.gather(
                up.read_side(lambda n: self.log.write("up", stamp(), number, n),
                             lambda: reset or self.log.write("end", stamp(), number, "up")),
                up.write_side(lambda n: None),
                down.read_side(lambda n: None, lambda: reset or self.log.write("end", stamp(), number, "down")),
                down.write_side(lambda n: self.log.write("down", stamp(), number, n)),
            )
        except OSError:
            pass
        finally:
            for writer in writers:
                writer.close()
            self.log.write("close", stamp(), number)


async def echo(reader, writer):
    try:
        while data := await reader.read(CHUNK_BYTES):
            writer.write(data)
            await writer.drain()
    except (ConnectionError, OSError):
        pass
    finally:
        writer.close()


async def check_link(one_way_ms, check_path):
    """Sends small exchanges through the relay to an echo server; False when the link
    does not delay as it should."""
    echo_server = await asyncio.start_server(echo, "127.0.0.1", 0)
    relay = Relay(echo_server.sockets[0].getsockname()[1], one_way_ms, Log(None))
    relay_server = await asyncio.start_server(relay.serve, "127.0.0.1", 0)
    message = b"x" * CHECK_BYTES
    async with echo_server, relay_server:
        started = clock_ms()
        reader, writer = await asyncio.open_connection("127.0.0.1", relay_server.sockets[0].getsockname()[1])
        writer.write(message)
        await reader.readexactly(len(message))
        first = clock_ms() - started
        rounds = []
        for _ in range(CHECK_ROUNDS):
            sent = clock_ms()
            writer.write(message)
            await reader.readexactly(len(message))
            rounds.append(clock_ms() - sent)
        # The end of sending takes the same path: the echo's end comes back a round trip later.
        ending = clock_ms()
        writer.write_eof()
        left = await reader.read()
        eof = clock_ms() - ending
        writer.close()
        await writer.wait_closed()
    median = statistics.median(rounds)
    with open(check_path, "w") as out:
        out.write("%.1f %.1f %.1f %.1f %d %.1f\n" % (first, median, min(rounds), max(rounds), len(rounds), eof))
    round_trip = 2 * one_way_ms
    good = (2 * round_trip <= first <= 2 * round_trip + FIRST_SLACK_MS and min(rounds) >= round_trip
            and median <= round_trip + ROUND_SLACK_MS and not left and eof >= round_trip)
    if not good:
        print("delay_relay: the link does not delay as it should: first exchange %.1f ms (wanted %g-%g), "
              "round trips %.1f [%.1f-%.1f] ms (wanted %g-%g), end of sending back after %.1f ms (wanted %g or more)"
              % (first, 2 * round_trip, 2 * round_trip + FIRST_SLACK_MS, median, min(rounds), max(rounds),
                 round_trip, round_trip + ROUND_SLACK_MS, eof, round_trip), file=sys.stderr)
    return good


async def main():
    if len(sys.argv) != 6:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    port_file, upstream_port, one_way_ms, log_path, check_path = (
        sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), sys.argv[4], sys.argv[5])
    if not await check_link(one_way_ms, check_path):
        sys.exit(1)
    relay = Relay(upstream_port, one_way_ms, Log(log_path))
    server = await asyncio.start_server(relay.serve, "127.0.0.1", 0)
    port = server.sockets[0].getsockname()[1]
    with open(port_file + ".part", "w") as out:
        out.write("%d\n" % port)
    os.replace(port_file + ".part", port_file)
    async with server:
        await server.serve_forever()


if __name__ == "__main__":
    asyncio.run(main())
