# SPDX-License-Identifier: GPL-3.0-or-later
"""dev.bode() against norvane-sim with a first-order low-pass between the DAC and CH2: numpy
arrays of the sweep, the corner, and the values refused before anything is sent."""
import numpy
import pytest
import velmax


def test_a_low_pass_sweep_gives_its_corner(start_sim):
    sim = start_sim("--print-port", "0", "--dut", "rc-lowpass:1000")
    with velmax.connect(sim.url()) as dev:
        sweep = dev.bode(start=100, stop="100k", points=31, vpp_mv=4000)
    frequency = sweep["frequency_hz"]
    assert isinstance(frequency, numpy.ndarray) and frequency.shape == (31,)
    assert frequency[0] == 100 and frequency[-1] == 100000
    decade = sweep["gain_db"][frequency == 10000]
    assert decade.shape == (1,) and abs(decade[0] + 20.0) < 1.0
    corner = sweep["corner"]
    assert abs(corner["frequency_hz"] - 1000) < 30
    assert abs(corner["phase_deg"] + 45) < 3


@pytest.mark.parametrize(
    "options, named",
    [
        ({"start": 1000, "stop": 1000}, "1000"),
        ({"stop": 200000}, "200000"),
        ({"points": 1001}, "points"),
        ({"spacing": "octave"}, "spacing"),
    ],
)
def test_bad_values_are_named_and_nothing_is_sent(options, named):
    # Nobody answers at the discard port: a call that sent anything would raise NoAnswer.
    with velmax.connect("udp://127.0.0.1:9") as dev:
        with pytest.raises(velmax.BadValue, match=named):
            dev.bode(**options)
