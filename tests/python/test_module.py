# SPDX-License-Identifier: GPL-3.0-or-later
"""The module as a Python user meets it: the search over 127.255.255.255, Lua's printed text,
other threads running while the link waits, a docstring on every call and type stubs that name
what the module holds."""
import ast
import inspect
import os
import re
import threading
import time

import velmax
from conftest import free_udp_port


def test_the_search_finds_every_instrument_on_the_broadcast(start_sim):
    first = start_sim("--udp", "127.0.0.2:0", "--print-port", "0", "--mac", "02-4E-56-00-00-0A",
                      "--sw-version", "0123")
    start_sim("--udp", "127.0.0.3:%d" % first.port, "--print-port", "0", "--mac",
              "02-4E-56-00-00-0B", "--hw-version", "0200", "--sw-version", "0124")
    found = velmax.search(broadcast="127.255.255.255", port=first.port)
    by_mac = {inst.mac: inst for inst in found}
    assert sorted(by_mac) == ["02-4E-56-00-00-0A", "02-4E-56-00-00-0B"]
    a, b = by_mac["02-4E-56-00-00-0A"], by_mac["02-4E-56-00-00-0B"]
    assert (a.ip, a.sw_version, a.hw_version) == ("127.0.0.2", "0123", "0100")
    assert (b.ip, b.sw_version, b.hw_version) == ("127.0.0.3", "0124", "0200")
    assert a.line.endswith(", MAC = 02-4E-56-00-00-0A,IP = 127.0.0.2,HardVer = 0100,SoftVer = 0123")
    # Nobody on another port: an empty list, no exception.
    assert velmax.search(broadcast="127.255.255.255", port=free_udp_port()) == []


def test_lua_returns_what_the_instrument_prints(start_sim):
    port = free_udp_port()
    sim = start_sim("--print-port", str(port))
    with velmax.connect(sim.url()) as dev:
        assert dev.lua("print(1+1)", print_port=port, quiet_ms=500) == "2\n"
        assert dev.lua("print('温度', 25)", print_port=port, quiet_ms=500) == "温度\t25\n"


def test_other_threads_run_while_the_link_waits(start_sim):
    # Every reply 30 ms late, well within the engine's limits: a capture of 1K waits for a
    # dozen replies, some 400 ms.
    sim = start_sim("--print-port", "0", "--delay", "30")
    call = {}

    def capture():
        call["start"] = time.monotonic()
        call["capture"] = dev.capture()
        call["end"] = time.monotonic()

    stamps = []
    with velmax.connect(sim.url()) as dev:
        worker = threading.Thread(target=capture)
        worker.start()
        while worker.is_alive():
            stamps.append(time.monotonic())
            time.sleep(0.001)
        worker.join()
    assert call["capture"].sample_count == 1024
    # Held through the call, the interpreter lock would let this thread run at most in the
    # switch interval before the call began; released, it runs all through the wait.
    inside = [t for t in stamps if call["start"] + 0.1 < t < call["end"]]
    assert call["end"] - call["start"] > 0.2
    assert len(inside) >= 10, (len(inside), call["end"] - call["start"])


PUBLIC_CALLS = [
    velmax.connect, velmax.search, velmax.Device.capture, velmax.Device.status,
    velmax.Device.generator, velmax.Device.stop_generator, velmax.Device.dc_voltage_mv,
    velmax.Device.dc_current_ua, velmax.Device.tvcc, velmax.Device.lua, velmax.Device.close,
    velmax.Capture.measure, velmax.Capture.csv, velmax.Capture.save, velmax.DioLines.coil,
    velmax.Device.stream, velmax.Stream.close,
]


def test_every_call_has_a_docstring_and_the_stubs_name_what_the_module_holds():
    for call in PUBLIC_CALLS:
        assert call.__doc__ and len(inspect.getdoc(call)) > 40, call.__name__
    assert "启动采集" in velmax.Device.capture.__doc__
    assert velmax.Device.__module__ == "velmax"

    stub_path = os.path.join(os.path.dirname(velmax.__file__), "__init__.pyi")
    with open(stub_path, encoding="utf-8") as stub:
        tree = ast.parse(stub.read())
    stub_names = set()
    for node in tree.body:
        if isinstance(node, ast.ClassDef):
            stub_names.add(node.name)
            for item in node.body:
                if isinstance(item, ast.FunctionDef) and not item.name.startswith("__"):
                    stub_names.add(node.name + "." + item.name)
        elif isinstance(node, ast.FunctionDef):
            stub_names.add(node.name)
        elif isinstance(node, ast.AnnAssign):
            stub_names.add(node.target.id)
    module_names = set()
    for name in velmax.__all__:
        module_names.add(name)
        item = getattr(velmax, name)
        if isinstance(item, type) and not issubclass(item, BaseException):
            module_names.update(name + "." + member for member in vars(item)
                                if not member.startswith("_"))
    assert module_names == stub_names - {"MeasurementValues"}

    # The stubs' defaults are the module's, as its signature line gives them.
    signature = velmax.Device.capture.__doc__.splitlines()[0]
    module_defaults = {name: ast.literal_eval(value) for name, value in
                       re.findall(r"(\w+): [^=,]+ = ('[^']*'|\[[^\]]*\]|-?\d+)", signature)}
    for node in ast.walk(tree):
        if isinstance(node, ast.FunctionDef) and node.name == "capture":
            args = node.args.args[-len(node.args.defaults):]
            stub_defaults = {a.arg: ast.literal_eval(d) for a, d in zip(args, node.args.defaults)}
    stub_defaults["channels"] = list(stub_defaults["channels"])
    assert stub_defaults == module_defaults
