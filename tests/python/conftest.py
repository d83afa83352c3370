# SPDX-License-Identifier: GPL-3.0-or-later
"""Fixtures of the Python module's tests: norvane-sim as a child process on loopback, a free
UDP port, and the samples the simulator serves, read with a Modbus request of our own
(sim_peer.py, shared with the benchmark)."""
import socket

import numpy
import pytest

# Re-exported: the test files take these from here.
from sim_peer import (  # noqa: F401
    CH1_WAVE_BLOCK,
    CH2_WAVE_BLOCK,
    DEADLINE_S,
    SAMPLES_PER_BLOCK,
    Sim,
    crc16_modbus,
    served_samples,
)


@pytest.fixture
def start_sim():
    """start_sim(*options) -> Sim; every one started is stopped at the end of the test."""
    started = []

    def start(*options):
        sim = Sim(*options)
        started.append(sim)
        return sim

    yield start
    for sim in started:
        sim.stop()


@pytest.fixture
def sim(start_sim):
    return start_sim("--print-port", "0")


def free_udp_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def assert_same_bits(served, got):
    """Every sample is the served float, bit for bit."""
    assert got.dtype == numpy.float32
    assert got.shape == served.shape
    mismatch = numpy.flatnonzero(served.view(numpy.uint32) != got.view(numpy.uint32))
    assert mismatch.size == 0, "first differing sample: %d" % mismatch[0]
