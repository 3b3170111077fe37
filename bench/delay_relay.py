"""A local link with a fixed delay, for the bench's network run: a TCP relay on 127.0.0.1
that hands every chunk on a fixed time after it arrived, in each direction, in order.

usage: delay_relay.py PORT_FILE UPSTREAM_PORT ONE_WAY_MS LOG_FILE
  Listens on a free port of 127.0.0.1 (written to PORT_FILE once it listens) and relays
  each accepted connection to 127.0.0.1:UPSTREAM_PORT.

The delay is a latency, not a throttle: chunks in flight overlap, so a long answer costs
one delay, not one per chunk. A new connection also costs the round trip of TCP's
handshake, which loopback does not: the client's first bytes go on no earlier than one
round trip after the accept, as they would leave the client on a real link. Each direction
holds at most MAX_BYTES_IN_FLIGHT; beyond that the relay stops reading until the far side
has taken some, so memory stays bounded whatever the peers do.

LOG_FILE gets one line per event, times in epoch milliseconds:
  accept <ms> <connection>
  up <ms> <connection> <bytes>      the client sent bytes (when they reached the relay)
  down <ms> <connection> <bytes>    bytes reached the client (when the relay wrote them)
  end <ms> <connection> up|down     that side ended its sending (client: up, service: down)
  close <ms> <connection>
"""
import asyncio
import collections
import os
import sys
import time

MAX_BYTES_IN_FLIGHT = 1 << 20
CHUNK_BYTES = 64 * 1024


def now_ms():
    return time.time() * 1000.0


class Log:
    def __init__(self, path):
        self.file = open(path, "a", buffering=1)

    def write(self, *fields):
        self.file.write(" ".join(str(f) for f in fields) + "\n")


class Pipe:
    """One direction: chunks wait in arrival order until their time comes."""

    def __init__(self, reader, writer, delay_ms, not_before_ms=0.0):
        self.reader = reader
        self.writer = writer
        self.delay_ms = delay_ms
        self.not_before_ms = not_before_ms
        self.queue = collections.deque()
        self.bytes_in_flight = 0
        self.changed = asyncio.Condition()
        self.ended = False
        self.broken = False

    async def read_side(self, on_bytes, on_end):
        try:
            while True:
                async with self.changed:
                    await self.changed.wait_for(lambda: self.bytes_in_flight < MAX_BYTES_IN_FLIGHT)
                data = await self.reader.read(CHUNK_BYTES)
                if not data:
                    on_end(now_ms())
                    break
                arrived = now_ms()
                on_bytes(arrived, len(data))
                due = max(arrived, self.not_before_ms) + self.delay_ms
                async with self.changed:
                    if self.broken:
                        continue
                    self.queue.append((due, data))
                    self.bytes_in_flight += len(data)
                    self.changed.notify_all()
        except (ConnectionError, OSError):
            pass
        finally:
            async with self.changed:
                self.ended = True
                self.changed.notify_all()

    async def write_side(self, on_bytes):
        try:
            while True:
                async with self.changed:
                    await self.changed.wait_for(lambda: self.queue or self.ended)
                    if not self.queue:
                        break
                    due, data = self.queue[0]
                wait = (due - now_ms()) / 1000.0
                if wait > 0:
                    await asyncio.sleep(wait)
                self.writer.write(data)
                await self.writer.drain()
                on_bytes(now_ms(), len(data))
                async with self.changed:
                    self.queue.popleft()
                    self.bytes_in_flight -= len(data)
                    self.changed.notify_all()
            if self.writer.can_write_eof():
                self.writer.write_eof()
        except (ConnectionError, OSError):
            pass
        finally:
            # A side that can no longer write lets the reader go on, discarding, so the
            # other end sees its connection end rather than a stall.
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
        accepted = now_ms()
        self.log.write("accept", "%.1f" % accepted, number)
        try:
            upstream_reader, upstream_writer = await asyncio.open_connection("127.0.0.1", self.upstream_port)
        except OSError:
            client_writer.close()
            self.log.write("close", "%.1f" % now_ms(), number)
            return
        up = Pipe(client_reader, upstream_writer, self.one_way_ms, accepted + 2 * self.one_way_ms)
        down = Pipe(upstream_reader, client_writer, self.one_way_ms)
        await asyncio.gather(
            up.read_side(lambda t, n: self.log.write("up", "%.1f" % t, number, n),
                         lambda t: self.log.write("end", "%.1f" % t, number, "up")),
            up.write_side(lambda t, n: None),
            down.read_side(lambda t, n: None, lambda t: self.log.write("end", "%.1f" % t, number, "down")),
            down.write_side(lambda t, n: self.log.write("down", "%.1f" % t, number, n)),
        )
        for writer in (upstream_writer, client_writer):
            writer.close()
        self.log.write("close", "%.1f" % now_ms(), number)


async def main():
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    port_file, upstream_port, one_way_ms, log_path = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), sys.argv[4]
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
