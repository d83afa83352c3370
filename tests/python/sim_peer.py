# SPDX-License-Identifier: GPL-3.0-or-later
"""norvane-sim as a child process on loopback, and its wave blocks read back with plain
sockets and numpy: what the Python module's tests and its benchmark share."""
import os
import select
import socket
import struct
import subprocess
import time

import numpy

DEADLINE_S = 20.0  # generous: the machine may be busy
CH1_WAVE_BLOCK = 0x2000
CH2_WAVE_BLOCK = 0x4000
SAMPLES_PER_BLOCK = 256


class Sim:
    """norvane-sim with the given options; on 127.0.0.1 at a port of its own choice unless
    the options hold --udp. Stopped with SIGTERM by stop()."""

    def __init__(self, *options):
        args = [os.environ["NORVANE_SIM"]]
        if "--udp" not in options:
            args += ["--udp", "127.0.0.1:0"]
        args += list(options)
        self.process = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.output = b""
        self.port = 0
        end = time.monotonic() + DEADLINE_S
        while b"norvane-sim: ready" not in self.output:
            left = end - time.monotonic()
            if left <= 0 or not select.select([self.process.stdout], [], [], left)[0]:
                break
            chunk = os.read(self.process.stdout.fileno(), 4096)
            if not chunk:
                break
            self.output += chunk
        for line in self.output.decode(errors="replace").splitlines():
            if line.startswith("norvane-sim: udp "):
                self.port = int(line.rsplit(":", 1)[1])
        if b"norvane-sim: ready" not in self.output:
            self.stop()
            raise RuntimeError("norvane-sim did not get ready: " + self.output.decode())

    def url(self):
        return "udp://127.0.0.1:%d" % self.port

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(DEADLINE_S)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process.stdout.close()


def crc16_modbus(data):
    crc = 0xFFFF
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def served_samples(port, first_block, count):
    """The samples of one channel as the simulator serves them now, block by block, as the
    big-endian floats of its replies."""
    values = []
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.settimeout(DEADLINE_S)
        for block in range((count + SAMPLES_PER_BLOCK - 1) // SAMPLES_PER_BLOCK):
            request = struct.pack(">BBHH", 1, 3, first_block + block, 2 * SAMPLES_PER_BLOCK)
            s.sendto(request + struct.pack("<H", crc16_modbus(request)), ("127.0.0.1", port))
            reply = s.recv(4096)
            assert len(reply) == 5 + 4 * SAMPLES_PER_BLOCK
            values.append(numpy.frombuffer(reply[3:-2], dtype=">f4"))
    return numpy.concatenate(values)[:count].astype(numpy.float32)
