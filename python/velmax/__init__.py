# SPDX-License-Identifier: GPL-3.0-or-later
"""The Norvane bench instrument from Python, on the same engine as the Velmax window and
velmax-cli.

    import velmax
    with velmax.connect("udp://127.0.0.1:30010") as dev:   # or "serial:///dev/ttyACM0"
        cap = dev.capture(rate="1M", depth="16K", channels=(1, 2))
        print(cap.measure()["ch1"]["vpp"], dev.status())
    for inst in velmax.search(broadcast="127.255.255.255"):
        print(inst.mac, inst.ip, inst.sw_version)

Errors are exceptions derived from velmax.Error: NoAnswer, Refused (with .code),
LinkNotOpened and BadValue (also a ValueError; nothing was sent).
"""
from velmax._velmax import (
    DEFAULT_PORT,
    DEPTHS,
    PRINT_PORT,
    RANGES,
    RATES,
    TVCC_ITEMS,
    BadValue,
    Capture,
    Device,
    DioLines,
    Error,
    Instrument,
    LinkNotOpened,
    NoAnswer,
    Reading,
    Recording,
    Refused,
    Status,
    connect,
    open_recording,
    search,
)

__all__ = [
    "DEFAULT_PORT",
    "DEPTHS",
    "PRINT_PORT",
    "RANGES",
    "RATES",
    "TVCC_ITEMS",
    "BadValue",
    "Capture",
    "Device",
    "DioLines",
    "Error",
    "Instrument",
    "LinkNotOpened",
    "NoAnswer",
    "Reading",
    "Recording",
    "Refused",
    "Status",
    "connect",
    "open_recording",
    "search",
]

# Shown as velmax.Device rather than velmax._velmax.Device in help() and tracebacks.
for _name in __all__:
    _item = globals()[_name]
    if isinstance(_item, type):
        try:
            _item.__module__ = __name__
        except (AttributeError, TypeError):
            pass
del _name, _item
