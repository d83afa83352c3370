# SPDX-License-Identifier: GPL-3.0-or-later
"""velmax.open_recording against a recording velmax-cli record made from norvane-sim, and the
same file read with h5py as the README shows: the same captures, sequence numbers and settings."""
import os
import subprocess

import numpy
import pytest

import velmax

CLI = os.environ.get("VELMAX_CLI", "")


@pytest.mark.skipif(not CLI, reason="velmax-cli is not built")
def test_a_recording_reads_alike_in_velmax_and_h5py(sim, tmp_path):
    path = str(tmp_path / "run.h5")
    done = subprocess.run(
        [CLI, "--udp", "127.0.0.1:%d" % sim.port, "record", "--count", "12", "--depth", "2K",
         "--probe2", "10", "-o", path],
        capture_output=True, timeout=120)
    assert done.returncode == 0, done.stderr.decode()

    rec = velmax.open_recording(path)
    assert len(rec) == 12
    assert rec.depth == 2048
    assert rec.rate_hz == 1e6
    assert rec.probes == (1.0, 10.0)
    assert list(numpy.diff(rec.sequence)) == [1] * 11
    last = rec[-1]
    assert last["sequence"] == rec.sequence[-1]
    assert last["ch1"].dtype == numpy.float32 and last["ch1"].shape == (2048,)
    with pytest.raises(IndexError):
        rec[12]
    with pytest.raises(ValueError):
        velmax.open_recording(str(tmp_path / "none.h5"))

    h5py = pytest.importorskip("h5py")
    with h5py.File(path, "r") as f:
        assert f.attrs["sample_rate_hz"] == 1e6
        assert f.attrs["ch2_probe"] == 10.0
        n = min(len(f["sequence"]), len(f["ch1"]))
        assert n == 12
        assert numpy.array_equal(f["sequence"][:n], rec.sequence)
        assert numpy.array_equal(f["ch1"][n - 1], last["ch1"])
        assert numpy.array_equal(f["ch2"][n - 1], last["ch2"])
