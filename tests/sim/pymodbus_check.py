#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A stock Modbus RTU client talks to norvane-sim over its pseudo-terminal: it reads the status
block and writes holding registers and coils, and the status block shows what was written."""
import os
import select
import struct
import subprocess
import sys
import tempfile
import time

from pymodbus.client import ModbusSerialClient
from pymodbus.framer.rtu_framer import ModbusRtuFramer

DEADLINE_S = 30


def wait_for_ready(sim):
    """Reads the simulator's start-up lines until "ready", within a generous deadline."""
    end = time.monotonic() + DEADLINE_S
    seen = b""
    while b"norvane-sim: ready" not in seen:
        left = end - time.monotonic()
        if left <= 0 or sim.poll() is not None:
            raise SystemExit("norvane-sim did not start: %r" % seen)
        readable, _, _ = select.select([sim.stdout], [], [], left)
        if readable:
            chunk = os.read(sim.stdout.fileno(), 4096)
            if not chunk:
                raise SystemExit("norvane-sim ended: %r" % seen)
            seen += chunk


def check(condition, what):
    if not condition:
        raise SystemExit("FAILED: " + what)
    print("ok:", what)


def status(client):
    reply = client.read_holding_registers(0x0008, 24, slave=1)
    check(not reply.isError(), "status block 0x0008 x 24 is read")
    check(len(reply.registers) == 24, "status block has 24 registers")
    return reply.registers


def main():
    sim_path = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        link = os.path.join(folder, "ttyNorvane")
        sim = subprocess.Popen([sim_path, "--udp", "127.0.0.1:0", "--print-port", "0",
                                "--pty", link], stdout=subprocess.PIPE)
        try:
            wait_for_ready(sim)
            client = ModbusSerialClient(link, framer=ModbusRtuFramer, baudrate=2000000,
                                        timeout=5, retries=3)
            check(client.connect(), "serial client opens the pty")

            words = status(client)
            tvcc = struct.unpack(">f", struct.pack(">HH", words[12], words[13]))[0]
            check(abs(tvcc - 3.3) < 0.05, "TVCC reading is about 3.3 V (%.3f)" % tvcc)

            reply = client.write_register(0x0143, 1, slave=1)
            check(not reply.isError(), "06H write of D3 setting 0x0143 is acknowledged")
            reply = client.write_registers(0x0100, [1, 1, 0xEC78, 5000, 0, 1000, 50, 0, 0, 1],
                                           slave=1)
            check(not reply.isError(), "10H write of the generator block is acknowledged")
            reply = client.write_coils(0, [True, False, True] + [False] * 6 + [True], slave=1)
            check(not reply.isError(), "0FH write of coils 0-9 is acknowledged")
            reply = client.write_register(0x0085, 5000, slave=1)
            check(not reply.isError(), "06H write of TVCC 5000 mV is acknowledged")

            words = status(client)
            check(words[0] == 0x0008, "D-line word follows 0x0143 (0x%04X)" % words[0])
            check(words[2] == 0x0205, "output word follows the coils (0x%04X)" % words[2])
            tvcc = struct.unpack(">f", struct.pack(">HH", words[12], words[13]))[0]
            check(abs(tvcc - 5.0) < 0.05, "TVCC reading follows 0x0085 (%.3f)" % tvcc)

            reply = client.read_holding_registers(0x0100, 10, slave=1)
            check(not reply.isError() and reply.registers[3] == 5000,
                  "generator block reads back as written")
            reply = client.read_holding_registers(0x3000, 1, slave=1)
            check(reply.isError() and reply.exception_code == 2,
                  "an unknown register gives exception code 02")
            client.close()
        finally:
            sim.terminate()
            sim.wait(timeout=DEADLINE_S)
    check(sim.returncode == 0, "norvane-sim stops cleanly on SIGTERM")


if __name__ == "__main__":
    main()
