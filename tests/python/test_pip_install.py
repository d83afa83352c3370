# SPDX-License-Identifier: GPL-3.0-or-later
"""`pip install` of the sources into a new virtual environment, offline, through Debian's
meson-python; then a capture from that environment against norvane-sim, and the distribution's
record of its version."""
import importlib.util
import os
import pathlib
import subprocess
import sys
import tempfile

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]


def missing():
    if not os.path.exists("/usr/bin/python3"):
        return "Debian's /usr/bin/python3 is not there"
    for module, package in [("mesonpy", "python3-mesonpy"), ("venv", "python3-venv"),
                            ("numpy", "python3-numpy")]:
        if importlib.util.find_spec(module) is None:
            return "%s is missing (%s)" % (module, package)
    if subprocess.run(["sh", "-c", "command -v meson"], capture_output=True).returncode:
        return "meson is missing"
    return None


@pytest.mark.skipif(missing() is not None, reason=str(missing()))
def test_pip_installs_the_module_and_a_capture_runs_from_it(sim):
    with tempfile.TemporaryDirectory() as folder:
        venv = os.path.join(folder, "venv")
        subprocess.run(["/usr/bin/python3", "-m", "venv", "--system-site-packages", venv],
                       check=True, timeout=120)
        python = os.path.join(venv, "bin", "python")
        env = dict(os.environ, PIP_NO_INDEX="1", PIP_DISABLE_PIP_VERSION_CHECK="1")
        env.pop("PYTHONPATH", None)
        install = subprocess.run(
            [python, "-m", "pip", "install", "--no-build-isolation", "--no-index",
             "--config-settings=compile-args=-j2",
             "--config-settings=builddir=" + os.path.join(folder, "build"), str(ROOT)],
            env=env, capture_output=True, text=True, timeout=1500)
        assert install.returncode == 0, install.stdout[-3000:] + install.stderr[-3000:]
        script = (
            "import importlib.metadata, sys, velmax\n"
            "assert velmax.__file__.startswith(sys.argv[2]), velmax.__file__\n"
            "assert importlib.metadata.version('velmax') == velmax.__version__\n"
            "with velmax.connect(sys.argv[1]) as dev:\n"
            "    cap = dev.capture(rate=100_000, depth=2048)\n"
            "print(velmax.__version__, cap.sample_count, cap.rate)\n")
        run = subprocess.run([python, "-c", script, sim.url(), venv], env=env, cwd=folder,
                             capture_output=True, text=True, timeout=120)
        assert run.returncode == 0, run.stderr
        version = (ROOT / "VERSION").read_text().strip()
        assert run.stdout.split() == [version, "2048", "100K"]
