# SPDX-License-Identifier: GPL-3.0-or-later
"""What a script expects of the module, against norvane-sim: the exception types Python knows,
messages in English on request, numbers where the window's items are counts, captures as
numpy arrays that pickle and load back, the status as a mapping, the version."""
import collections.abc
import importlib
import os
import pickle
import re
import subprocess
import sys
import tempfile

import numpy
import pytest

import velmax

CHINESE = re.compile("[\u3000-\u9fff\uff00-\uffef]")


def test_the_exceptions_are_also_the_types_python_knows(sim):
    assert issubclass(velmax.NoAnswer, TimeoutError) and issubclass(velmax.NoAnswer, velmax.Error)
    assert issubclass(velmax.LinkNotOpened, ConnectionError)
    assert issubclass(velmax.BadValue, ValueError)
    with pytest.raises(TimeoutError):
        with velmax.connect("udp://127.0.0.1:%d" % free_port()) as dev:
            dev.status()
    with pytest.raises(ConnectionError):
        velmax.connect("serial:///nonexistent/ttyACM9")
    with velmax.connect(sim.url()) as dev:
        with pytest.raises(ValueError):
            dev.capture(rate=123)


def free_port():
    from conftest import free_udp_port

    return free_udp_port()


def test_messages_in_english_when_asked(sim):
    script = (
        "cases = [lambda: velmax.connect('serial:///nonexistent/ttyACM9'),\n"
        "         lambda: velmax.connect(sys.argv[1]).capture(mode='x'),\n"
        "         lambda: velmax.connect('udp://127.0.0.1:%s' % sys.argv[2]).status()]\n"
        "for case in cases:\n"
        "    try:\n"
        "        case()\n"
        "    except velmax.Error as error:\n"
        "        print(type(error).__name__, error)\n")
    silent = str(free_port())
    for how, env, extra in [("LANGUAGE", {"LANGUAGE": "en"}, ""),
                            ("set_language", {}, "velmax.set_language('en')\n")]:
        run = subprocess.run([sys.executable, "-c", "import velmax, sys\n" + extra + script,
                              sim.url(), silent],
                             env=dict(os.environ, **env), capture_output=True, text=True,
                             timeout=120, check=True)
        lines = run.stdout.splitlines()
        assert [line.split()[0] for line in lines] == ["LinkNotOpened", "BadValue", "NoAnswer"]
        assert not CHINESE.search(run.stdout), (how, run.stdout)
    chinese = subprocess.run([sys.executable, "-c", "import velmax, sys\n" + script, sim.url(),
                              silent],
                             env=dict(os.environ, LANGUAGE="zh"), capture_output=True,
                             text=True, timeout=120, check=True)
    assert CHINESE.search(chinese.stdout), chinese.stdout


def test_numbers_where_the_items_are_counts(sim):
    with velmax.connect(sim.url()) as dev:
        for rate, depth, expected in [(100_000, 2048, ("100K", 2048)),
                                      (1e6, "1K", ("1M", 1024)),
                                      ("100K", 16384.0, ("100K", 16384))]:
            cap = dev.capture(rate=rate, depth=depth, channels=(1,), trigger_mode="AUTO")
            assert (cap.rate, cap.sample_count) == expected
        for bad in [dict(rate=123), dict(depth=1000), dict(rate=True)]:
            with pytest.raises(velmax.BadValue):
                dev.capture(**bad)
        # Floats rounded to the window's whole mV and Hz, the wave in any case.
        dev.generator(wave="Sine", vpp_mv=2999.6, offset_mv=0.0, freq_hz=999.5)
        measured = dev.capture(rate="100K", depth="4K").measure()["ch1"]
        assert measured["frequency_hz"] == pytest.approx(1000, rel=0.01)
        assert measured["vpp"] == pytest.approx(3.0, rel=0.1)
        dev.stop_generator()
        dev.dc_voltage_mv(1499.6)
        assert dev.capture(rate="100K").measure()["ch1"]["mean"] == pytest.approx(1.5, abs=0.05)
        dev.dc_voltage_mv(mv=0.0)


def test_captures_as_arrays_that_pickle_and_load(sim):
    with velmax.connect(sim.url()) as dev:
        cap = dev.capture(rate="100K", depth="2K")
        only_ch1 = dev.capture(channels=(1,))
    assert numpy.asarray(cap).shape == (2, 2048)
    assert numpy.array_equal(numpy.asarray(cap)[1], cap.ch2)
    assert numpy.asarray(only_ch1).shape == (1, 1024)
    assert cap.t[1] == pytest.approx(1e-5) and len(cap.t) == 2048
    back = pickle.loads(pickle.dumps(cap))
    assert numpy.array_equal(back.ch1, cap.ch1) and numpy.array_equal(back.ch2, cap.ch2)
    assert (back.rate, back.ranges, back.local_time) == (cap.rate, cap.ranges, cap.local_time)
    assert back.measure()["ch1"]["vpp"] == cap.measure()["ch1"]["vpp"]
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "c.csv")
        only_ch1.save(path)
        loaded = velmax.load(path)
        assert loaded.ch2 is None and numpy.array_equal(loaded.ch1, only_ch1.ch1)
        assert loaded.csv() == only_ch1.csv()
        with open(path, "w", encoding="utf-8") as broken:
            broken.write("# Velmax capture\nnot a capture\n")
        with pytest.raises(velmax.BadValue, match="c.csv"):
            velmax.load(path)


def test_the_status_is_a_read_only_mapping_and_the_version_is_known(sim):
    with velmax.connect(sim.url()) as dev:
        status = dev.status()
    assert isinstance(status, collections.abc.Mapping)
    assert list(status)[0] == "ch1_voltage" and len(status) == 8
    assert "tvcc_voltage" in status and status.get("nothing") is None
    assert dict(status.items())["load_voltage"].value == pytest.approx(12.0, abs=0.2)
    with pytest.raises(TypeError):
        status["x"] = 1
    assert re.fullmatch(r"\d+\.\d+(\.\d+)?", velmax.__version__)
    measured = velmax.Measurements.__annotations__
    assert set(measured) == {"ch1", "ch2"}
    assert importlib.import_module("velmax").__version__ == velmax.__version__
