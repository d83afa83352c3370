#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Captures both channels of a Norvane instrument and plots them with matplotlib, with the
window's measurements in the legend.

    norvane-sim &                                    # the virtual instrument on 127.0.0.1:30010
    python3 examples/capture_plot.py                 # or: ... udp://ADDR[:PORT] | serial://PATH
    python3 examples/capture_plot.py udp://127.0.0.1:30010 --save capture.png

Needs the module velmax (installed, or PYTHONPATH=build/python) and python3-matplotlib.
"""
import argparse

import matplotlib

import velmax


def legend(name, measured):
    frequency = measured["texts"]["频率"]
    return "%s  Vpp %s  f %s" % (name, measured["texts"]["峰峰值"], frequency)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("url", nargs="?", default="udp://127.0.0.1:30010")
    parser.add_argument("--rate", default="100K", choices=velmax.RATES)
    parser.add_argument("--depth", default="4K", choices=velmax.DEPTHS)
    parser.add_argument("--save", metavar="PNG", help="write the plot to a file instead of a window")
    args = parser.parse_args()
    if args.save:
        matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    with velmax.connect(args.url) as dev:
        # CH1 shows the DAC output: a 1 kHz sine of 4 Vpp.
        dev.generator(wave="sine", vpp_mv=4000, offset_mv=0, freq_hz=1000)
        cap = dev.capture(rate=args.rate, depth=args.depth, channels=(1, 2))
        dev.stop_generator()
    measured = cap.measure()

    time_ms = cap.time_us / 1000.0
    figure, axes = plt.subplots(figsize=(10, 5))
    axes.plot(time_ms, cap.ch1, label=legend("CH1", measured["ch1"]), linewidth=0.8)
    axes.plot(time_ms, cap.ch2, label=legend("CH2", measured["ch2"]), linewidth=0.8)
    axes.set_xlabel("time (ms)")
    axes.set_ylabel("volts")
    axes.set_title("%s samples at %s, ranges %s / %s, %s" % (cap.sample_count, cap.rate,
                                                             cap.ranges[0], cap.ranges[1],
                                                             cap.local_time))
    axes.grid(True, alpha=0.3)
    axes.legend(loc="upper right")
    figure.tight_layout()
    if args.save:
        figure.savefig(args.save, dpi=100)
        print("saved", args.save)
    else:
        plt.show()


if __name__ == "__main__":
    main()
