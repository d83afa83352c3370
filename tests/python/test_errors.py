# SPDX-License-Identifier: GPL-3.0-or-later
"""The module's exceptions, each from a real case: nobody answers, the instrument refuses, the
link cannot be opened or was closed, a value is refused before anything is sent; and the
link's socket is closed by a `with` block and by garbage collection."""
import gc
import os
import signal
import socket
import subprocess
import sys
import textwrap
import time

import pytest

import velmax
from conftest import free_udp_port


def test_no_answer_in_time():
    # A port on loopback that no program holds.
    with velmax.connect("udp://127.0.0.1:%d" % free_udp_port()) as dev:
        with pytest.raises(velmax.NoAnswer, match="status: 设备无应答"):
            dev.status()
        with pytest.raises(velmax.NoAnswer, match="capture: 启动采集: 设备无应答"):
            dev.capture()


@pytest.mark.parametrize("fault,call,code,logged", [
    ("exception", lambda dev: dev.status(), 4, "执行异常 0x83"),
    ("exception:6@fn=06", lambda dev: dev.dc_voltage_mv(100), 6, "执行异常 0x86"),
    ("exception:2@fn=10", lambda dev: dev.capture(), 2, "执行异常 0x90"),
])
def test_a_refusal_carries_its_exception_code(start_sim, fault, call, code, logged):
    sim = start_sim("--print-port", "0", "--fault", fault)
    with velmax.connect(sim.url()) as dev:
        with pytest.raises(velmax.Refused) as refused:
            call(dev)
    assert refused.value.code == code
    assert "设备拒绝" in str(refused.value) and logged in str(refused.value)
    assert isinstance(refused.value, velmax.Error)


def test_a_refusal_of_a_read_out_block_during_a_capture_is_a_refusal(start_sim):
    # Refused while the engine reads the capture out: the engine goes on after it, and the
    # capture's wait ends with no capture; what ended it is the refusal, not a silence.
    sim = start_sim("--print-port", "0", "--fault", "exception:3@fn=03,reg=0x2000")
    with velmax.connect(sim.url()) as dev:
        with pytest.raises(velmax.Refused) as refused:
            dev.capture(timeout_ms=20000)
    assert refused.value.code == 3


# A child interpreter waits in a capture that never completes (every read-out block of CH1 is
# lost): Ctrl-C ends the wait at once, well before its timeout, and the link still works.
INTERRUPTED_CAPTURE = textwrap.dedent("""
    import sys, time
    import velmax
    with velmax.connect(sys.argv[1]) as dev:
        print("capturing", flush=True)
        start = time.monotonic()
        try:
            dev.capture(timeout_ms=60000)
            print("finished", flush=True)
        except KeyboardInterrupt:
            print("interrupted after %.3f s" % (time.monotonic() - start), flush=True)
        dev.status()
        print("status answered", flush=True)
""")


def test_ctrl_c_ends_a_waiting_capture_and_leaves_the_link_usable(start_sim):
    sim = start_sim("--print-port", "0", "--fault", "drop@fn=03,reg=0x2000")
    child = subprocess.Popen([sys.executable, "-c", INTERRUPTED_CAPTURE, sim.url()],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    try:
        assert child.stdout.readline().strip() == "capturing"
        time.sleep(0.5)  # into the capture's wait (a signal before it is taken all the same)
        sent = time.monotonic()
        child.send_signal(signal.SIGINT)
        output, _ = child.communicate(timeout=90)
        taken = time.monotonic() - sent
    finally:
        if child.poll() is None:
            child.kill()
            child.wait()
    assert "interrupted after" in output, output
    assert "status answered" in output, output
    # Generous for a loaded machine, far below the capture's 60 s timeout.
    assert taken < 15, output


def test_a_link_that_cannot_be_opened_or_was_closed(sim):
    with pytest.raises(velmax.LinkNotOpened, match="/nonexistent/ttyACM9 未打开："):
        velmax.connect("serial:///nonexistent/ttyACM9")
    with velmax.connect(sim.url()) as dev:
        dev.status()
    assert dev.closed
    with pytest.raises(velmax.LinkNotOpened, match="未打开"):
        dev.status()
    with pytest.raises(velmax.LinkNotOpened):
        dev.dio[0] = True


BAD_VALUES = [
    ("rate", lambda dev: dev.capture(rate="3M")),
    ("depth", lambda dev: dev.capture(depth="32K")),
    ("range1", lambda dev: dev.capture(range1="±20V")),
    ("channels", lambda dev: dev.capture(channels=(2,))),
    ("trigger_level", lambda dev: dev.capture(trigger_level=70000)),
    ("trigger_mode", lambda dev: dev.capture(trigger_mode="sometimes")),
    ("wave", lambda dev: dev.generator(wave="saw")),
    ("vpp_mv", lambda dev: dev.generator(vpp_mv=30000)),
    ("freq_hz", lambda dev: dev.generator(freq_hz=-1)),
    ("直流电压（mV）", lambda dev: dev.dc_voltage_mv(40000)),
    ("直流电流（uA）", lambda dev: dev.dc_current_ua(-1)),
    ("tvcc", lambda dev: dev.tvcc(3.4)),
    ("Lua文本", lambda dev: dev.lua("x" * 3000, print_port=free_udp_port())),
]


@pytest.mark.parametrize("name,call", BAD_VALUES, ids=[b[0] for b in BAD_VALUES])
def test_a_bad_value_is_named_and_nothing_is_sent(name, call):
    # A silent peer stands for the instrument: whatever reached it would wait in its socket,
    # since a loopback datagram is delivered before sendto returns.
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as peer:
        peer.bind(("127.0.0.1", 0))
        with velmax.connect("udp://127.0.0.1:%d" % peer.getsockname()[1]) as dev:
            with pytest.raises(velmax.BadValue) as refused:
                call(dev)
        peer.setblocking(False)
        with pytest.raises(BlockingIOError):
            peer.recv(4096)
    assert name in str(refused.value)
    assert isinstance(refused.value, ValueError)


def test_a_bad_broadcast_is_named_as_the_argument():
    with pytest.raises(velmax.BadValue, match="broadcast: 'nope' is not a valid IPv4 address"):
        velmax.search(broadcast="nope")


def test_a_bad_url_is_a_bad_value():
    for url in ("tcp://127.0.0.1:30010", "udp://127.0.0.999", "udp://127.0.0.1:70000"):
        with pytest.raises(velmax.BadValue, match="url"):
            velmax.connect(url)


def open_descriptors():
    return len(os.listdir("/proc/self/fd"))


def test_with_and_garbage_collection_close_the_link(sim):
    before = open_descriptors()
    with velmax.connect(sim.url()) as dev:
        dev.status()
        assert open_descriptors() > before
    assert open_descriptors() == before

    dev = velmax.connect(sim.url())
    dev.status()
    assert open_descriptors() > before
    del dev
    gc.collect()
    assert open_descriptors() == before
