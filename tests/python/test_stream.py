# SPDX-License-Identifier: GPL-3.0-or-later
"""dev.stream() against norvane-sim: every capture the engine publishes, in order, with the
samples the simulator served; a queue that overflows counts what it lost and the sequence
numbers show the same gaps; however the loop is left the acquisition stops and the link
answers the next call; Ctrl-C ends a waiting stream; a bad option is refused at once."""
import signal
import socket
import struct
import subprocess
import sys
import textwrap
import time

import numpy
import pytest

import velmax
from conftest import (CH1_WAVE_BLOCK, CH2_WAVE_BLOCK, DEADLINE_S, assert_same_bits, crc16_modbus,
                      served_samples)

ACQUISITION_RUN = 0x020E  # 1 while the instrument acquires, 0 once "停止采集" was sent


def wait_for(condition):
    end = time.monotonic() + DEADLINE_S
    while not condition():
        assert time.monotonic() < end, "no sign within %.0f s" % DEADLINE_S
        time.sleep(0.01)


def acquisition_run(port):
    """The simulator's acquisition run word, read with a Modbus request of our own."""
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.settimeout(DEADLINE_S)
        request = struct.pack(">BBHH", 1, 3, ACQUISITION_RUN, 1)
        s.sendto(request + struct.pack("<H", crc16_modbus(request)), ("127.0.0.1", port))
        reply = s.recv(64)
    return struct.unpack(">H", reply[3:5])[0]


def test_streamed_captures_are_consecutive_and_hold_the_samples_served(sim):
    with velmax.connect(sim.url()) as dev:
        # A queue as long as the run: nothing can be lost however slowly this test runs.
        with dev.stream(rate=100_000, depth="2K", count=8, queue=8) as stream:
            captures = list(stream)
        assert (stream.published, stream.lost, stream.running) == (8, 0, False)
        assert acquisition_run(sim.port) == 0
        sequences = [cap.sequence for cap in captures]
        assert sequences == list(range(sequences[0], sequences[0] + 8))
        assert all(isinstance(cap, velmax.Capture) for cap in captures)
        last = captures[-1]
        assert (last.rate, last.sample_count, len(last.ch2)) == ("100K", 2048, 2048)
        assert last.time_us[1] == 10.0 and last.time_s >= captures[0].time_s
        # The last capture stays in the simulator after the stop: read it once more.
        assert_same_bits(served_samples(sim.port, CH1_WAVE_BLOCK, 2048), last.ch1)
        assert_same_bits(served_samples(sim.port, CH2_WAVE_BLOCK, 2048), last.ch2)
        # The next stream goes on with the engine's count.
        assert next(dev.stream(channels=(1,), count=1)).sequence == sequences[-1] + 1


def test_probe_factors_scale_each_streamed_capture(sim):
    with velmax.connect(sim.url()) as dev:
        with dev.stream(depth="1K", probe1=10, probe2="x2.5", count=2, queue=2) as stream:
            captures = list(stream)
        ch1 = served_samples(sim.port, CH1_WAVE_BLOCK, 1024)
        ch2 = served_samples(sim.port, CH2_WAVE_BLOCK, 1024)
    assert [cap.probes for cap in captures] == [(10.0, 2.5)] * 2
    last = captures[-1]
    assert_same_bits((ch1.astype(numpy.float64) * 10).astype(numpy.float32), last.ch1)
    assert_same_bits((ch2.astype(numpy.float64) * 2.5).astype(numpy.float32), last.ch2)
    assert "# probes: ch1 x10, ch2 x2.5" in last.csv().splitlines()
    # CH1's current in the high-side current mode takes no factor, as in dev.capture.
    with velmax.connect(sim.url()) as dev:
        current = next(dev.stream(mode="高侧电流", channels=(1,), probe1=10, count=1))
        assert current.probes == (1.0, 1.0) and current.ch1_unit == "mA"
        assert_same_bits(served_samples(sim.port, CH1_WAVE_BLOCK, 1024), current.ch1)


def test_a_full_queue_counts_what_it_lost_and_the_sequence_shows_the_gaps(sim):
    with velmax.connect(sim.url()) as dev:
        with dev.stream(count=6, queue=1) as stream:
            # Nothing taken until several were published: all but the first find no slot.
            wait_for(lambda: stream.published >= 4)
            got = [cap.sequence for cap in stream]
        assert stream.published == 6
        assert stream.lost >= 3
        assert len(got) + stream.lost == 6
        first = got[0]
        missing = set(range(first, first + 6)) - set(got)
        assert len(missing) == stream.lost
        assert got == sorted(got)


def _break_out(dev):
    stream = dev.stream()
    for _ in stream:
        break
    return stream


def _leave_block(dev):
    with dev.stream(depth="16K") as stream:
        next(stream)
    return stream


def _close(dev):
    stream = dev.stream()
    next(stream)
    stream.close()
    return stream


@pytest.mark.parametrize("leave", [_break_out, _leave_block, _close],
                         ids=["break", "with block", "close"])
def test_leaving_the_stream_stops_it_and_the_link_answers_the_next_call(sim, leave):
    with velmax.connect(sim.url()) as dev:
        stream = leave(dev)
        assert not stream.running
        assert acquisition_run(sim.port) == 0
        assert dev.status()["tvcc_voltage"].unit == "V"
        assert dev.capture(depth="1K").sample_count == 1024
        with pytest.raises(StopIteration):
            next(stream)


BAD_OPTIONS = [
    ("rate", dict(rate="3M")),
    ("depth", dict(depth=3000)),
    ("channels", dict(channels=(2,))),
    ("trigger_mode", dict(trigger_mode="sometimes")),
    ("timeout_ms", dict(timeout_ms=0)),
    ("count", dict(count=0)),
    ("count", dict(count="ten")),
    ("duration_s", dict(duration_s=-1)),
    ("queue", dict(queue=0)),
    ("probe1", dict(probe1=0)),
    ("probe2", dict(probe2="x")),
]


@pytest.mark.parametrize("name,options", BAD_OPTIONS, ids=[b[0] for b in BAD_OPTIONS])
def test_a_bad_option_is_refused_before_anything_starts(sim, name, options):
    with velmax.connect(sim.url()) as dev:
        with pytest.raises(velmax.BadValue, match="^" + name):
            dev.stream(**options)
        assert dev.capture().sample_count == 1024


def test_a_stream_whose_read_outs_get_no_answer_raises_after_its_captures(start_sim):
    sim = start_sim("--print-port", "0", "--fault", "drop@fn=03,reg=0x2000")
    with velmax.connect(sim.url(), lang="en") as dev:
        with pytest.raises(velmax.NoAnswer, match="stream: "):
            for _ in dev.stream(timeout_ms=300):
                pass


def test_a_duration_ends_the_stream(sim):
    with velmax.connect(sim.url()) as dev:
        stream = dev.stream(duration_s=0.3)
        got = list(stream)
        assert not stream.running and len(got) == stream.published - stream.lost


# A child interpreter waits in a stream whose read-outs never complete: Ctrl-C ends the wait,
# leaving the `with` block stops the acquisition, and the link answers.
INTERRUPTED_STREAM = textwrap.dedent("""
    import sys, time
    import velmax
    with velmax.connect(sys.argv[1]) as dev:
        try:
            with dev.stream(timeout_ms=60000) as stream:
                print("streaming", flush=True)
                for capture in stream:
                    print("captured", flush=True)
        except KeyboardInterrupt:
            print("interrupted", flush=True)
        dev.status()
        print("status answered", flush=True)
""")


def test_ctrl_c_ends_a_waiting_stream_and_leaves_the_link_usable(start_sim):
    sim = start_sim("--print-port", "0", "--fault", "drop@fn=03,reg=0x2000")
    child = subprocess.Popen([sys.executable, "-c", INTERRUPTED_STREAM, sim.url()],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    try:
        assert child.stdout.readline().strip() == "streaming"
        child.send_signal(signal.SIGINT)
        output, _ = child.communicate(timeout=90)
    finally:
        if child.poll() is None:
            child.kill()
            child.wait()
    assert "interrupted" in output and "captured" not in output, output
    assert "status answered" in output, output


def test_closing_the_device_ends_its_stream_first(sim):
    dev = velmax.connect(sim.url())
    stream = dev.stream()
    next(stream)
    dev.close()
    assert dev.closed and not stream.running
