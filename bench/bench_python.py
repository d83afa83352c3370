# SPDX-License-Identifier: GPL-3.0-or-later
"""A 16K capture of both channels against one norvane-sim over loopback UDP, three ways in the
same run: from Python through the module (the call alone, and with connect and close), as a
`velmax-cli capture` process (start to exit with the file written), and a bare client that
reads the same 128 wave blocks with plain sockets and numpy (the floor: no engine, no
acquisition start or stop). Median, minimum and maximum of the runs; the resident memory of
this process after the captures. Run through build/bench/bench_python [RUNS]."""
import os
import select
import socket
import struct
import subprocess
import sys
import tempfile
import time

import numpy

import velmax

RUNS = int(sys.argv[1]) if len(sys.argv) > 1 else 15
DEPTH = "16K"
SAMPLES = 16384
BLOCK = 256


def start_sim():
    sim = subprocess.Popen([os.environ["NORVANE_SIM"], "--udp", "127.0.0.1:0", "--print-port", "0"],
                           stdout=subprocess.PIPE)
    seen = b""
    end = time.monotonic() + 20
    while b"norvane-sim: ready" not in seen and time.monotonic() < end:
        if select.select([sim.stdout], [], [], 1)[0]:
            seen += os.read(sim.stdout.fileno(), 4096)
    port = [int(line.rsplit(b":", 1)[1]) for line in seen.splitlines()
            if line.startswith(b"norvane-sim: udp ")]
    if not port:
        sys.exit("norvane-sim did not start")
    return sim, port[0]


def crc16(data):
    crc = 0xFFFF
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return struct.pack("<H", crc)


def bare_read(port):
    """Both channels' blocks, one request and one reply at a time, as float32 arrays."""
    channels = []
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.settimeout(5)
        for first in (0x2000, 0x4000):
            parts = []
            for block in range(SAMPLES // BLOCK):
                request = struct.pack(">BBHH", 1, 3, first + block, 2 * BLOCK)
                s.sendto(request + crc16(request), ("127.0.0.1", port))
                parts.append(numpy.frombuffer(s.recv(4096)[3:-2], dtype=">f4"))
            channels.append(numpy.concatenate(parts).astype(numpy.float32))
    return channels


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


def main():
    sim, port = start_sim()
    url = "udp://127.0.0.1:%d" % port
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
    finally:
        sim.terminate()
        sim.wait()
    print("A %s capture of both channels against norvane-sim over loopback UDP, %d runs each"
          % (DEPTH, RUNS))
    print("%-34s %10s %10s %10s" % ("", "median ms", "min ms", "max ms"))
    for name, (median, low, high) in figures:
        print("%-34s %10.1f %10.1f %10.1f" % (name, median, low, high))
    print("resident memory of this Python process: %d KiB" % resident_kib())


if __name__ == "__main__":
    main()
