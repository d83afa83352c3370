# SPDX-License-Identifier: GPL-3.0-or-later
"""The real window as a screen reader reads it: through AT-SPI, on a bus of this test's own.

The test runs itself again under dbus-run-session (a private session bus, with the
accessibility bus started on it), starts an X server of its own (Xvfb: the offscreen platform
offers no accessibility bridge), the virtual instrument on 127.0.0.1 and the program pointed at
it, and reads with pyatspi what the program puts on the bus: the current item of each combo box,
the D-line indicators' states as text, the chart's description with the values of a capture,
the calibration window and its buttons, the units of the DC presets, the names of the scroll
bars and page stacks. Exit code 77 (a skip) where the bus, the X server or pyatspi is missing.
"""

import os
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

SKIP = 77
PRIVATE_BUS_MARK = "VELMAX_ATSPI_PRIVATE_BUS"
DEADLINE_S = 120  # generous: the machine may be busy
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"

# The combo boxes of the window, by the start of their accessible name.
COMBO_BOXES = [
    "采样频率", "采样深度", "触发通道", "触发模式", "触发边沿", "视图", "运算",
    "运算刻度", "参考", "测量模式", "电流量程", "TVCC输出电压", "窗函数", "幅度",
    "平均次数",
]


def skip(reason):
    print("SKIP: " + reason, flush=True)
    sys.exit(SKIP)


def fail(reason):
    print("FAIL: " + reason, flush=True)
    sys.exit(1)


def wait_for(what, probe, deadline_s=DEADLINE_S):
    """Polls `probe` until it returns something true; fails with `what` at the deadline."""
    end = time.monotonic() + deadline_s
    last_error = None
    while time.monotonic() < end:
        try:
            value = probe()
            if value:
                return value
        except Exception as error:  # the bus may answer late or an object go away
            last_error = error
        time.sleep(0.2)
    fail("no %s within %d s%s" % (what, deadline_s,
                                   " (%s)" % last_error if last_error else ""))


def rerun_on_private_bus():
    runner = shutil.which("dbus-run-session")
    if runner is None:
        skip("dbus-run-session is not installed (package dbus)")
    # A runtime folder of its own: the accessibility bus's socket lives there, apart from
    # any other run's.
    runtime = tempfile.mkdtemp(prefix="velmax-atspi-run-")
    environment = dict(os.environ, XDG_RUNTIME_DIR=runtime, **{PRIVATE_BUS_MARK: "1"})
    os.execve(runner, [runner, "--", sys.executable] + sys.argv, environment)


def start_x_server(folder):
    xvfb = shutil.which("Xvfb")
    if xvfb is None:
        skip("Xvfb is not installed (package xvfb)")
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        [xvfb, "-displayfd", str(write_end), "-screen", "0", "1280x720x24", "-nolisten", "tcp"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=open(os.path.join(folder, "xvfb.log"), "w"))
    os.close(write_end)
    number = b""
    end = time.monotonic() + 60
    while not number.endswith(b"\n") and time.monotonic() < end:
        ready, _, _ = select.select([read_end], [], [], 1)
        if ready:
            piece = os.read(read_end, 16)
            if not piece:
                break
            number += piece
    os.close(read_end)
    if not number.strip().isdigit():
        server.kill()
        skip("Xvfb did not start")
    display = number.strip().decode()
    # The server is there once its socket takes a connection.
    path = "/tmp/.X11-unix/X" + display

    def accepts():
        if server.poll() is not None:
            fail("Xvfb ended on display :" + display)
        probe = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            probe.connect(path)
            return True
        except OSError:
            return False
        finally:
            probe.close()

    wait_for("X server accepting connections on :" + display, accepts)
    return server, ":" + display


def start_sim(sim_path):
    sim = subprocess.Popen([sim_path, "--udp", "127.0.0.1:0", "--print-port", "0"],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    port = None
    end = time.monotonic() + 60
    while time.monotonic() < end:
        line = sim.stdout.readline()
        if not line:
            break
        found = re.search(r"norvane-sim: udp 127\.0\.0\.1:(\d+)", line)
        if found:
            port = int(found.group(1))
        if "norvane-sim: ready" in line:
            break
    if not port:
        sim.kill()
        fail("norvane-sim did not get ready")
    return sim, port


def start_velmax(velmax_path, folder, display, port):
    # The settings live beside the executable: a copy in the test's folder, pointed at the
    # virtual instrument on loopback.
    program = os.path.join(folder, "velmax")
    shutil.copy2(velmax_path, program)
    with open(os.path.join(folder, "app.ini"), "w", encoding="utf-8") as ini:
        ini.write("[Main]\r\nCommInterface=0\r\nIPAddr=127.0.0.1\r\nUDPPort=%d\r\n"
                  "SerialPortNo=1\r\nBroadcastAddr=127.255.255.255\r\n" % port)
    environment = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb",
                       QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1",
                       XDG_CONFIG_HOME=os.path.join(folder, "config"))
    return subprocess.Popen([program], env=environment, cwd=folder,
                            stdout=open(os.path.join(folder, "velmax.log"), "w"),
                            stderr=subprocess.STDOUT)


def walk(node, found, depth=0):
    """Every accessible under `node`, depth first."""
    if node is None or depth > 60:
        return
    found.append(node)
    try:
        count = node.childCount
    except Exception:
        return
    for index in range(count):
        try:
            child = node.getChildAtIndex(index)
        except Exception:
            continue
        walk(child, found, depth + 1)


def fresh(node):
    try:
        node.clear_cache()
    except Exception:
        pass
    return node


def name_of(node):
    try:
        return fresh(node).name or ""
    except Exception:
        return ""


def role_of(node):
    try:
        return node.getRoleName()
    except Exception:
        return ""


def text_of(node):
    try:
        text = fresh(node).queryText()
        return text.getText(0, -1)
    except Exception:
        return ""


def press(pyatspi, node):
    action = node.queryAction()
    for index in range(action.nActions):
        if action.getName(index) in ("Press", "press", "click", "SetFocus") or index == 0:
            action.doAction(index)
            return
    fail("no action on " + name_of(node))


def main():
    if os.environ.get(PRIVATE_BUS_MARK) != "1":
        rerun_on_private_bus()
    if len(sys.argv) != 3:
        fail("usage: atspi_window.py VELMAX NORVANE_SIM")
    velmax_path, sim_path = sys.argv[1], sys.argv[2]
    if not os.path.exists(BUS_LAUNCHER):
        skip(BUS_LAUNCHER + " is missing (package at-spi2-core)")
    try:
        import gi
        gi.require_version("Atspi", "2.0")
        import pyatspi
    except Exception as error:
        skip("pyatspi cannot be imported (package python3-pyatspi): %s" % error)

    folder = tempfile.mkdtemp(prefix="velmax-atspi-")
    children = []
    try:
        x_server, display = start_x_server(folder)
        children.append(x_server)
        os.environ["DISPLAY"] = display
        launcher = subprocess.Popen([BUS_LAUNCHER, "--launch-immediately"],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        children.append(launcher)
        bus_up = subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
             "org.a11y.Bus.GetAddress"], capture_output=True, timeout=60)
        if bus_up.returncode != 0:
            skip("the accessibility bus did not start: " + bus_up.stderr.decode(errors="replace"))
        sim, port = start_sim(sim_path)
        children.append(sim)
        # A display that refuses the window's first connection (seen on a loaded machine just
        # after the server came up) gets two more tries; any other end of the program fails.
        for attempt in range(3):
            program = start_velmax(velmax_path, folder, display, port)
            children.append(program)
            if wait_for_application(pyatspi, program, folder, attempt < 2) is not None:
                break
        check_window(pyatspi, program, folder)
        print("PASS", flush=True)
    finally:
        for child in reversed(children):
            if child.poll() is None:
                child.send_signal(signal.SIGTERM)
                try:
                    child.wait(timeout=30)
                except subprocess.TimeoutExpired:
                    child.kill()
        if os.environ.get("VELMAX_KEEP_ATSPI_FOLDER") != "1":
            shutil.rmtree(folder, ignore_errors=True)
        runtime = os.environ.get("XDG_RUNTIME_DIR", "")
        if os.path.basename(runtime).startswith("velmax-atspi-run-"):
            shutil.rmtree(runtime, ignore_errors=True)


def program_output(folder):
    try:
        with open(os.path.join(folder, "velmax.log"), encoding="utf-8", errors="replace") as log:
            return log.read()
    except OSError:
        return ""


def wait_for_application(pyatspi, program, folder, may_retry):
    """The program's application on the bus; None when it could not reach the display and
    `may_retry` holds."""
    desktop = pyatspi.Registry.getDesktop(0)
    end = time.monotonic() + DEADLINE_S
    while time.monotonic() < end:
        if program.poll() is not None:
            output = program_output(folder)
            if may_retry and "platform plugin" in output:
                print("velmax did not reach the display; starting it again", flush=True)
                return None
            fail("velmax ended with %s:\n%s" % (program.returncode, output[-2000:]))
        try:
            for index in range(fresh(desktop).childCount):
                app = desktop.getChildAtIndex(index)
                if app is not None and app.get_process_id() == program.pid and app.childCount > 0:
                    return app
        except Exception:
            pass
        time.sleep(0.2)
    fail("velmax did not appear on the accessibility bus within %d s" % DEADLINE_S)


# Per label, the most name changes a second a screen reader is sent while the live readings
# change with every status reply (thousands a second during acquisition): one every 250 ms.
ANNOUNCEMENTS_PER_SECOND = 4
LISTEN_S = 4


def check_live_values_are_paced(pyatspi, problems):
    """Listens to the name changes during acquisition: each label's are paced, however fast
    its value changes."""
    from gi.repository import GLib
    counts = {}
    names = {}

    def heard(event):
        try:
            key = event.source.path
        except Exception:
            key = "?"
        counts[key] = counts.get(key, 0) + 1
        if key not in names:  # what it is, asked once
            names[key] = "%s \"%s\"" % (role_of(event.source), name_of(event.source))

    kind = "object:property-change:accessible-name"
    pyatspi.Registry.registerEventListener(heard, kind)
    GLib.timeout_add(int(LISTEN_S * 1000), lambda: pyatspi.Registry.stop() or False)
    began = time.monotonic()
    pyatspi.Registry.start()
    listened = time.monotonic() - began
    pyatspi.Registry.deregisterEventListener(heard, kind)
    if not counts:
        problems.append("no name change heard during acquisition in %.1f s" % listened)
        return
    # A label's first change may come at once, then one per 250 ms.
    allowed = int(listened * ANNOUNCEMENTS_PER_SECOND) + 2
    busiest = max(counts.values())
    print("name changes in %.1f s: %d from %d objects, at most %d from one (allowed %d)" %
          (listened, sum(counts.values()), len(counts), busiest, allowed), flush=True)
    for key, count in counts.items():
        if count > allowed:
            problems.append("%s sent %d name changes in %.1f s (at most %d expected)" %
                            (names.get(key, key), count, listened, allowed))


def check_window(pyatspi, program, folder):
    app = wait_for_application(pyatspi, program, folder, False)
    nodes = []

    def everything():
        del nodes[:]
        walk(fresh(app), nodes)
        return nodes

    def named(name, roles=None):
        return [n for n in everything() if name_of(n) == name and
                (roles is None or role_of(n) in roles)]

    problems = []

    # Combo boxes: the current item as text.
    wait_for("main window's controls", lambda: named("启动采集", ("push button",)))
    boxes = [n for n in everything() if role_of(n) == "combo box"]
    for prefix in COMBO_BOXES:
        matching = [b for b in boxes if name_of(b).startswith(prefix)]
        if not matching:
            problems.append("no combo box named %s…" % prefix)
            continue
        for box in matching:
            # An editable box shows its item in its text part, a child of its own.
            parts = [box.getChildAtIndex(i) for i in range(box.childCount)]
            if not text_of(box) and not any(text_of(part) for part in parts):
                problems.append("combo box %s shows no item on the bus" % name_of(box))

    # The chart's description follows the captures of the virtual instrument.
    def described_chart():
        return [n for n in named("示波器") if role_of(n) != "page tab" and
                "CH1" in (fresh(n).description or "")]

    chart = wait_for("chart named 示波器 with a description of its traces", described_chart)[0]
    first = chart.description
    # Acquisition as the user starts it: the status (the D-lines' bits) is read after each
    # capture.
    press(pyatspi, named("启动采集", ("push button",))[0])
    wait_for("chart description with the values of a capture",
             lambda: fresh(chart).description != first and "最大" in chart.description)
    check_live_values_are_paced(pyatspi, problems)

    # The D-line indicators say their state once the first status has come.
    def line_states():
        states = [name_of(n) for n in everything()
                  if re.fullmatch(r"D\d (输入|线圈状态) [01]", name_of(n))]
        return states if len(states) == 20 else None

    if os.environ.get("VELMAX_ATSPI_DUMP"):
        with open(os.environ["VELMAX_ATSPI_DUMP"], "w", encoding="utf-8") as dump:
            for n in everything():
                dump.write("%s\t%s\t%s\t%s\n" % (role_of(n), name_of(n), text_of(n),
                                                  fresh(n).description))
    wait_for("twenty D-line indicators with a state as text (\"D0 输入 0\")", line_states)

    # The calibration window: a window, its buttons named with their row.
    press(pyatspi, named("模拟量校准", ("push button",))[0])

    def calibration_window():
        for index in range(fresh(app).childCount):
            top = app.getChildAtIndex(index)
            if name_of(top) == "模拟量校准":
                return top
        return None

    calib = wait_for("calibration window on the bus", calibration_window)
    if role_of(calib) not in ("window", "frame", "dialog"):
        problems.append("the calibration window is a %s" % role_of(calib))
    calib_nodes = []
    walk(calib, calib_nodes)
    buttons = [name_of(n) for n in calib_nodes if role_of(n) == "push button"]
    for expected in ("CH1电压(V) 校准点1", "负载电流1(120mA档) 第4点"):
        if expected not in buttons:
            problems.append("no calibration button named " + expected)
    shared = sorted({b for b in buttons if buttons.count(b) > 1})
    if shared:
        problems.append("calibration buttons share names: " + ", ".join(shared))

    everything()
    names = [(name_of(n), role_of(n)) for n in nodes]
    for unit_name in ("-12000 mV", "0 uA"):
        if (unit_name, "push button") not in names:
            problems.append("no preset button named " + unit_name)
    unnamed = sorted({role for name, role in names
                      if not name and role in ("scroll bar", "page tab list", "layered pane")})
    if unnamed:
        problems.append("unnamed on the bus: " + ", ".join(unnamed))
    clash = sorted({role for name, role in names if name == "输出" and role != "push button"})
    if clash:
        problems.append("\"输出\" also names a " + ", ".join(clash))

    if problems:
        fail("\n  ".join(["what the bus shows:"] + problems))


if __name__ == "__main__":
    main()
