# SPDX-License-Identifier: GPL-3.0-or-later
"""The Norvane bench instrument from Python, on the same engine as the Velmax window and
velmax-cli.

    import velmax
    with velmax.connect("udp://127.0.0.1:30010") as dev:   # or "serial:///dev/ttyACM0"
        cap = dev.capture(rate="1M", depth="16K", channels=(1, 2))
        print(cap.measure()["ch1"]["vpp"], dev.status())
    for inst in velmax.search(broadcast="127.255.255.255"):
        print(inst.mac, inst.ip, inst.sw_version)

Errors are exceptions derived from velmax.Error: NoAnswer (also a TimeoutError), Refused
(with .code), LinkNotOpened (also a ConnectionError) and BadValue (also a ValueError; nothing
was sent). Their messages are Chinese unless LANGUAGE names English first, set_language("en")
or connect(..., lang="en") chooses it.
"""
import atexit as _atexit
import collections.abc as _abc
import math as _math
import weakref as _weakref
from typing import Dict as _Dict
from typing import Optional as _Optional
from typing import TypedDict as _TypedDict

from velmax._velmax import (  # noqa: F401  (_capture_from_csv: unpickling)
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
    Stream,
    StreamCapture,
    __version__,
    _capture_from_csv,
    open_recording,
    search,
    set_language,
)
from velmax._velmax import connect as _connect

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
    "Stream",
    "StreamCapture",
    "ChannelMeasurements",
    "Measurements",
    "connect",
    "load",
    "open_recording",
    "search",
    "set_language",
    "__version__",
]


class ChannelMeasurements(_TypedDict):
    """One channel's automatic measurements; None where a value does not exist."""

    unit: str
    max: _Optional[float]
    min: _Optional[float]
    vpp: _Optional[float]
    mean: _Optional[float]
    rms: _Optional[float]
    frequency_hz: _Optional[float]
    period_us: _Optional[float]
    duty_percent: _Optional[float]
    texts: _Dict[str, str]


class Measurements(_TypedDict, total=False):
    """What Capture.measure() returns: "ch1", and "ch2" when the capture holds CH2."""

    ch1: ChannelMeasurements
    ch2: ChannelMeasurements


def connect(url, broadcast="255.255.255.255", lang=None):
    """Opens the link to an instrument: "udp://HOST[:PORT]" (an IPv4 address or a host name,
    resolved once; port 30010 unless given) or "serial://PATH" (the USB serial port at
    2,000,000 bit/s). Use it in a `with` block. lang="en" or "zh" chooses the language of the
    messages, as set_language does. Raises LinkNotOpened with the reason, BadValue for a URL it
    cannot read."""
    if lang is not None:
        set_language(lang)
    return _connect(url, broadcast)


def load(path):
    """Reads a capture file (as Capture.save, velmax-cli capture and "导出数据" write it) back
    into a Capture. OSError when it cannot be read, BadValue naming the line when it is no
    capture file."""
    with open(path, "rb") as file:
        text = file.read().decode("utf-8")
    return _capture_from_csv(text, str(path))


# Rates and depths as numbers: the item of the same count (rate=100_000 is "100K",
# depth=16384 is "16K").
def _count_of(item, unit):
    scale = {"K": unit, "M": unit * unit}.get(item[-1:], 1)
    return float(item[:-1] if scale != 1 else item) * scale


def _item_of(value, items, unit, name):
    if isinstance(value, str):
        return value
    if isinstance(value, bool) or not isinstance(value, (int, float)):
        raise BadValue("%s: %r is neither an item nor a number" % (name, value))
    for item in items:
        if _count_of(item, unit) == value:
            return item
    raise BadValue("%s: %r is not one of %s" % (name, value, " ".join(items)))


# Whole units (mV, Hz, %) as the window's spin boxes hold them: a float is rounded to the
# nearest, halves away from zero.
def _whole(value):
    if isinstance(value, float) and _math.isfinite(value):
        return int(_math.copysign(_math.floor(abs(value) + 0.5), value))
    return value


def _words(value):
    return value.lower() if isinstance(value, str) and value.isascii() else value


_capture = Device.capture
_generator = Device.generator


def _capture_call(self, rate="1M", depth="1K", *args, **kwargs):
    for key in ("trigger_mode", "trigger_edge", "mode"):
        if key in kwargs:
            kwargs[key] = _words(kwargs[key])
    for key in ("trigger_level", "trigger_position", "timeout_ms"):
        if key in kwargs:
            kwargs[key] = _whole(kwargs[key])
    return _capture(
        self, _item_of(rate, RATES, 1000, "rate"), _item_of(depth, DEPTHS, 1024, "depth"),
        *args, **kwargs)


def _generator_call(self, wave="sine", vpp_mv=10000, offset_mv=0, freq_hz=1000, duty=50):
    return _generator(self, _words(wave), _whole(vpp_mv), _whole(offset_mv), _whole(freq_hz),
                      _whole(duty))


_stream = Device.stream
# Every stream not yet collected, with its device.
_streams = _weakref.WeakKeyDictionary()


def _stream_call(self, rate="1M", depth="1K", *args, **kwargs):
    for key in ("trigger_mode", "trigger_edge", "mode"):
        if key in kwargs:
            kwargs[key] = _words(kwargs[key])
    for key in ("trigger_level", "trigger_position", "timeout_ms", "queue"):
        if key in kwargs:
            kwargs[key] = _whole(kwargs[key])
    stream = _stream(
        self, _item_of(rate, RATES, 1000, "rate"), _item_of(depth, DEPTHS, 1024, "depth"),
        *args, **kwargs)
    _streams[stream] = self
    return stream


def _stream_iter(self):
    # A generator, so that leaving the loop (break, an exception, the loop's end) closes the
    # stream as soon as the loop lets go of it: the acquisition stops and the link is free.
    try:
        while True:
            try:
                capture = next(self)
            except StopIteration:
                return
            yield capture
    finally:
        self.close()


def _close_streams(device=None):
    for stream, of in list(_streams.items()):
        if device is None or of is device:
            stream.close()


# A stream's thread needs the interpreter until its acquisition has stopped.
_atexit.register(_close_streams)


# Closing a device ends its streams first: they hold its link until they stop.
def _closing(call):
    def close(self, *args):
        _close_streams(self)
        return call(self, *args)

    close.__doc__ = call.__doc__
    return close


Device.close = _closing(Device.close)
Device.__exit__ = _closing(Device.__exit__)


_stream_call.__doc__ = (_stream.__doc__ or "") + (
    "\n\nrate and depth also as numbers, as for capture.")
Device.stream = _stream_call
Stream.__iter__ = _stream_iter


def _capture_of_csv(text):
    return _capture_from_csv(text, "")


# Pickled as the plain Capture of its capture file.
StreamCapture.__reduce__ = lambda self: (_capture_of_csv, (self.csv(),))

_capture_call.__doc__ = (_capture.__doc__ or "") + (
    "\n\nrate and depth also as numbers: rate=100_000 (samples per second), depth=16384\n"
    "(samples); the words of trigger_mode, trigger_edge and mode in any case.")
_generator_call.__doc__ = (_generator.__doc__ or "") + (
    "\n\nwave in any case (\"Sine\"); vpp_mv, offset_mv, freq_hz and duty as floats too, rounded\n"
    "to the whole mV, Hz and % the window's boxes hold (halves away from zero).")
Device.capture = _capture_call
Device.generator = _generator_call


def _whole_unit(call, what):
    def whole(self, *args, **kwargs):
        return call(self, *[_whole(a) for a in args],
                    **{key: _whole(value) for key, value in kwargs.items()})

    whole.__doc__ = (call.__doc__ or "") + (
        "\n\nA float is rounded to the whole %s the window's box holds (halves away from zero)."
        % what)
    return whole


Device.dc_voltage_mv = _whole_unit(Device.dc_voltage_mv, "mV")
Device.dc_current_ua = _whole_unit(Device.dc_current_ua, "uA")

# A capture as numpy sees it: np.asarray(cap) is the 2 x N array of CH1 and CH2 (1 x N without
# CH2); cap.t the sample times in seconds.
Capture.t = property(lambda self: self.time_us * 1e-6, doc="Seconds from the first sample.")


def _capture_array(self, dtype=None, copy=None):
    import numpy

    rows = [self.ch1] if self.ch2 is None else [self.ch1, self.ch2]
    return numpy.asarray(numpy.vstack(rows), dtype=dtype)


Capture.__array__ = _capture_array

# Status reads as a read-only mapping of the readings by name.
Status.__iter__ = lambda self: iter(self.readings)
Status.__len__ = lambda self: len(self.readings)
Status.__contains__ = lambda self, key: key in self.readings
Status.keys = lambda self: self.readings.keys()
Status.values = lambda self: self.readings.values()
Status.items = lambda self: self.readings.items()
Status.get = lambda self, key, default=None: self.readings.get(key, default)
_abc.Mapping.register(Status)

# Shown as velmax.Device rather than velmax._velmax.Device in help() and tracebacks.
for _name in __all__:
    _item = globals()[_name]
    if isinstance(_item, type):
        try:
            _item.__module__ = __name__
        except (AttributeError, TypeError):
            pass
del _name, _item
