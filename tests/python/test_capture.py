# SPDX-License-Identifier: GPL-3.0-or-later
"""Captures from Python against norvane-sim: the arrays hold the samples the simulator served,
bit for bit, over UDP and over its pty in 64-byte pieces; every output shows in what the
instrument measures next."""
import math
import os
import tempfile

import numpy
import pytest

import velmax
from conftest import CH1_WAVE_BLOCK, CH2_WAVE_BLOCK, assert_same_bits, served_samples


def test_a_capture_holds_the_samples_the_simulator_served(sim):
    with velmax.connect(sim.url()) as dev:
        cap = dev.capture(rate="100K", depth="2K", range2="6.4V")
        # The capture stays in the simulator after the stop: read it once more and compare.
        assert_same_bits(served_samples(sim.port, CH1_WAVE_BLOCK, 2048), cap.ch1)
        assert_same_bits(served_samples(sim.port, CH2_WAVE_BLOCK, 2048), cap.ch2)
        assert (cap.rate, cap.rate_hz, cap.sample_count, len(cap)) == ("100K", 100000.0, 2048, 2048)
        assert cap.ranges == ("±13.8V", "±6.4V")
        assert cap.mode == "示波器" and cap.ch1_unit == "V"
        assert cap.time_us.dtype == numpy.float64
        assert cap.time_us[0] == 0.0 and cap.time_us[1] == 10.0 and cap.time_us[-1] == 20470.0
        # The arrays own their samples: the next capture does not change them.
        kept = cap.ch1.copy()
        only_ch1 = dev.capture(channels=(1,))
        assert_same_bits(kept, cap.ch1)

    assert only_ch1.ch2 is None
    assert only_ch1.sample_count == 1024 and only_ch1.rate == "1M"
    assert_same_bits(served_samples(sim.port, CH1_WAVE_BLOCK, 1024), only_ch1.ch1)
    # The capture file is the one the window and velmax-cli write.
    lines = only_ch1.csv().splitlines()
    header = [line for line in lines if not line.startswith("#")][0]
    assert header == "time_us,ch1_V"
    assert "# sample_rate: 1M (1000000 samples/s)" in lines
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "capture.csv")
        cap.save(path)
        with open(path, encoding="utf-8") as saved:
            assert saved.read() == cap.csv()
        with pytest.raises(OSError, match="capture.csv"):
            cap.save(os.path.join(path, "capture.csv"))


def test_a_capture_over_the_pty_in_usb_pieces_holds_the_samples_served(start_sim):
    with tempfile.TemporaryDirectory() as folder:
        pty = os.path.join(folder, "ttyNorvane")
        # 64-byte pieces a few milliseconds apart, as a USB serial port delivers a reply.
        sim = start_sim("--print-port", "0", "--pty", pty, "--piece", "64", "--gap", "1-3",
                        "--rate", "200000")
        with velmax.connect("serial://" + pty) as dev:
            cap = dev.capture(depth="2K")
        assert_same_bits(served_samples(sim.port, CH1_WAVE_BLOCK, 2048), cap.ch1)
        assert_same_bits(served_samples(sim.port, CH2_WAVE_BLOCK, 2048), cap.ch2)


# CH1 is wired to the DAC output: each DAC setting shows in CH1's measurements.
DAC_CASES = [
    ("sine 4 Vpp 1 kHz", lambda dev: dev.generator(wave="sine", vpp_mv=4000, freq_hz=1000),
     {"vpp": (4.0, 0.3), "frequency_hz": (1000.0, 20.0), "mean": (0.0, 0.1)}),
    ("square 2 Vpp offset 1 V", lambda dev: dev.generator(wave="2-方波", vpp_mv=2000,
                                                         offset_mv=1000, freq_hz=2000),
     {"vpp": (2.0, 0.3), "frequency_hz": (2000.0, 40.0), "mean": (1.0, 0.1)}),
    ("DC 1500 mV", lambda dev: dev.dc_voltage_mv(1500), {"mean": (1.5, 0.05), "vpp": (0.0, 0.2)}),
    ("DC 10 mA into 100 ohms", lambda dev: dev.dc_current_ua(10000), {"mean": (1.0, 0.05)}),
]


@pytest.mark.parametrize("name,apply,expected", DAC_CASES, ids=[c[0] for c in DAC_CASES])
def test_each_dac_output_shows_in_a_capture(sim, name, apply, expected):
    with velmax.connect(sim.url()) as dev:
        apply(dev)
        measured = dev.capture(rate="100K", depth="4K").measure()["ch1"]
    for key, (value, tolerance) in expected.items():
        assert measured[key] is not None, key
        assert math.isclose(measured[key], value, abs_tol=tolerance), (key, measured[key])


def test_tvcc_and_the_d_lines_show_in_the_status(sim):
    with velmax.connect(sim.url()) as dev:
        dev.tvcc(3.3)
        dev.dio[3] = True
        dev.dio[9] = True
        status = dev.status()
        assert dev.dio[3] and not dev.dio[4]
    assert math.isclose(status["tvcc_voltage"].value, 3.3, abs_tol=0.05)
    assert status["tvcc_voltage"].unit == "V"
    assert status["tvcc_voltage"].caption == "TVCC电压"
    assert list(status.readings) == ["ch1_voltage", "ch2_voltage", "load_voltage", "load_current",
                                     "tvcc_voltage", "tvcc_current", "ntc_resistance",
                                     "ntc_temperature"]
    assert [line for line in range(10) if status.x[line]] == [3, 9]
    # str() is the text velmax-cli status prints.
    assert "X (0x0008): D0=0 D1=0 D2=0 D3=1" in str(status)
    assert "负载电压：   1" in str(status)  # "%8.2fV" of the simulator's 12 V supply


def test_measurements_between_two_cursors(sim):
    with velmax.connect(sim.url()) as dev:
        cap = dev.capture(rate="100K", depth="1K")
    # CH2 is the simulator's 0-2 V square of 1 kHz: 100 samples a period at 100K.
    whole = cap.measure()["ch2"]
    assert math.isclose(whole["frequency_hz"], 1000.0, rel_tol=0.02)
    assert whole["texts"]["频率"].endswith("Hz") and whole["texts"]["占空比"].endswith("%")
    window = cap.measure(t1_us=2000.0, t2_us=0.0)["ch2"]
    assert window["vpp"] == pytest.approx(whole["vpp"], abs=0.05)
    assert window["unit"] == "V"
    # Cursors past the end hold no sample: nothing exists there, and reads "--".
    empty = cap.measure(t1_us=1e9, t2_us=2e9)["ch1"]
    assert all(empty[key] is None for key in ("max", "vpp", "frequency_hz", "duty_percent"))
    assert set(empty["texts"].values()) == {"--"}
    with pytest.raises(velmax.BadValue, match="t1_us"):
        cap.measure(t1_us=10.0)


def test_probe_factors_scale_the_samples_the_measurements_and_the_file(sim):
    with velmax.connect(sim.url()) as dev:
        cap = dev.capture(rate="100K", depth="1K", probe1=10, probe2="x2.5")
        ch1 = served_samples(sim.port, CH1_WAVE_BLOCK, 1024)
        ch2 = served_samples(sim.port, CH2_WAVE_BLOCK, 1024)
        # A factor that is none is refused by its keyword before anything is sent.
        with pytest.raises(velmax.BadValue, match="probe1: '0' is not a probe factor"):
            dev.capture(probe1=0)
    assert cap.probes == (10.0, 2.5)
    assert_same_bits((ch1.astype(numpy.float64) * 10).astype(numpy.float32), cap.ch1)
    assert_same_bits((ch2.astype(numpy.float64) * 2.5).astype(numpy.float32), cap.ch2)
    measured = cap.measure()
    assert measured["ch1"]["max"] == pytest.approx(float(ch1.max()) * 10, rel=1e-6)
    assert measured["ch2"]["vpp"] == pytest.approx(float(ch2.max() - ch2.min()) * 2.5, rel=1e-6)
    assert "# probes: ch1 x10, ch2 x2.5" in cap.csv().splitlines()
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "probed.csv")
        cap.save(path)
        again = velmax.load(path)
    assert again.probes == (10.0, 2.5)
    assert_same_bits(cap.ch1, again.ch1)
