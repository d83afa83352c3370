# SPDX-License-Identifier: GPL-3.0-or-later
"""A 16K capture of both channels against one norvane-sim over loopback UDP, three ways in the
same run: from Python through the module (the call alone, and with connect and close), as a
`velmax-cli capture` process (start to exit with the file written), and a bare client that
reads the same 128 wave blocks with plain sockets and numpy (the floor: no engine, no
acquisition start or stop). Median, minimum and maximum of the runs; the resident memory of
this process after the captures. Then the fixed cost of a command-line run: a 1K capture from
the module next to `velmax-cli capture` of 1K (to standard output and into a file),
`velmax-cli status`, `velmax-cli --version` and `/bin/true`, all started the same way.
Last, dev.stream() against the same simulator at 1K and 16K: captures per second delivered to
a consumer that takes each at once, beside those the engine published (and any lost), next to
a bare loop of dev.capture() in the same run.
Run through build/bench/bench_python [RUNS]."""
import os
import subprocess
import sys
import tempfile
import time

import velmax

# norvane-sim and the bare block reads, as the module's tests have them.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "python"))
from sim_peer import CH1_WAVE_BLOCK, CH2_WAVE_BLOCK, Sim, served_samples  # noqa: E402

RUNS = int(sys.argv[1]) if len(sys.argv) > 1 else 15
DEPTH = "16K"
SAMPLES = 16384


def bare_read(port):
    """Both channels' blocks, one request and one reply at a time, as float32 arrays."""
    return [served_samples(port, first, SAMPLES) for first in (CH1_WAVE_BLOCK, CH2_WAVE_BLOCK)]


def timed(run):
    times = []
    for _ in range(RUNS):
        start = time.perf_counter()
        run()
        times.append((time.perf_counter() - start) * 1000.0)
    times.sort()
    return times[len(times) // 2], times[0], times[-1]


def resident_kib():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def stream_figures(url, runs):
    """(depth, loop captures/s, stream delivered/s, stream published/s, lost) per depth."""
    rows = []
    with velmax.connect(url) as dev:
        for depth, count in (("1K", 40 * runs), ("16K", 4 * runs)):
            dev.capture(depth=depth)
            start = time.perf_counter()
            for _ in range(count):
                dev.capture(depth=depth)
            loop = count / (time.perf_counter() - start)
            start = time.perf_counter()
            with dev.stream(depth=depth, count=count) as stream:
                delivered = sum(1 for _ in stream)
            seconds = time.perf_counter() - start
            rows.append((depth, loop, delivered / seconds, stream.published / seconds,
                         stream.lost))
    return rows


def main():
    sim = Sim("--print-port", "0")
    port = sim.port
    url = sim.url()
    try:
        with tempfile.TemporaryDirectory() as folder:
            csv = os.path.join(folder, "capture.csv")
            cli = [os.environ["VELMAX_CLI"], "--udp", "127.0.0.1:%d" % port, "capture", "--depth",
                   DEPTH, "-o", csv]

            def cli_capture():
                subprocess.run(cli, check=True, stdout=subprocess.DEVNULL)

            with velmax.connect(url) as dev:
                dev.capture(depth=DEPTH)  # the first one warms the simulator and the caches
                figures = [("Python: dev.capture()", timed(lambda: dev.capture(depth=DEPTH)))]

            def fresh():
                with velmax.connect(url) as once:
                    once.capture(depth=DEPTH)

            figures.append(("Python: connect, capture, close", timed(fresh)))
            figures.append(("velmax-cli capture -o FILE", timed(cli_capture)))
            figures.append(("bare client, blocks only", timed(lambda: bare_read(port))))

            # The fixed cost of a run of the command line, against the same capture on an
            # open link and against a process that does nothing.
            udp = ["--udp", "127.0.0.1:%d" % port]

            def run(*args):
                return lambda: subprocess.run(list(args), check=True, stdout=subprocess.DEVNULL)

            cli_path = os.environ["VELMAX_CLI"]
            with velmax.connect(url) as dev:
                dev.capture(depth="1K")
                fixed = [("Python: dev.capture(depth=1K)",
                          timed(lambda: dev.capture(depth="1K")))]
            fixed += [
                ("velmax-cli capture (1K, stdout)", timed(run(cli_path, *udp, "capture"))),
                ("velmax-cli capture -o FILE (1K)",
                 timed(run(cli_path, *udp, "capture", "-o", csv))),
                ("velmax-cli status", timed(run(cli_path, *udp, "status"))),
                ("velmax-cli --version", timed(run(cli_path, "--version"))),
                ("/bin/true", timed(run("/bin/true"))),
            ]
            streamed = stream_figures(url, RUNS)
    finally:
        sim.stop()
    print("A %s capture of both channels against norvane-sim over loopback UDP, %d runs each"
          % (DEPTH, RUNS))
    print("%-34s %10s %10s %10s" % ("", "median ms", "min ms", "max ms"))
    for name, (median, low, high) in figures:
        print("%-34s %10.1f %10.1f %10.1f" % (name, median, low, high))
    print("resident memory of this Python process: %d KiB" % resident_kib())
    print()
    print("Fixed cost: a 1K capture, each process started from here, %d runs each" % RUNS)
    print("%-34s %10s %10s %10s" % ("", "median ms", "min ms", "max ms"))
    for name, (median, low, high) in fixed:
        print("%-34s %10.1f %10.1f %10.1f" % (name, median, low, high))
    print()
    print("dev.stream() and a loop of dev.capture(), captures per second, both channels")
    print("%-6s %14s %16s %16s %6s" % ("depth", "capture loop", "stream delivered",
                                        "stream published", "lost"))
    for depth, loop, delivered, published, lost in streamed:
        print("%-6s %14.1f %16.1f %16.1f %6d" % (depth, loop, delivered, published, lost))


if __name__ == "__main__":
    main()
