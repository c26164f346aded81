"""The best reachable rectangle equals rectfit-cli --optimum's, bit for bit."""

import json
import subprocess
import sys

import pytest

import rectfit
from conftest import SOURCE, bits, run_cli

SIDES = ("xmin", "xmax", "ymin", "ymax")

# (how the module runs it, rectfit-cli's arguments, optimum step or None).
CASES = {
    "default ellipse": (lambda: rectfit.fit_ellipse(5, 3, 10000, 0.25, 0.1), [], None),
    "coarse ellipse, another lattice": (
        lambda: rectfit.fit_ellipse(5, 3, 100, 0.25, 0.1),
        ["--ellipse", "5", "3", "100"], 0.1),
    "diamond": (
        lambda: rectfit.fit(rectfit.read_contour(SOURCE / "docs/contours/diamond.txt"), 0.25, 0.12),
        ["--file", str(SOURCE / "docs/contours/diamond.txt"), "--step", "0.25",
         "--threshold", "0.12"], None),
    "star, shifted onto the axes": (
        lambda: rectfit.fit(rectfit.read_contour(SOURCE / "docs/contours/star.txt") - 20, 0.1, 0.1),
        None, None),
    "bow-tie: no simple polygon": (
        lambda: rectfit.fit(rectfit.read_contour(SOURCE / "docs/contours/bowtie.txt"), 0.5, 0.1),
        ["--file", str(SOURCE / "docs/contours/bowtie.txt"), "--step", "0.5",
         "--threshold", "0.1"], None),
}


def cli_optimum(arguments, step):
    extra = ["--optimum-step", repr(step)] if step is not None else []
    done = run_cli("--json", "--optimum", *arguments, *extra)
    assert done.returncode == 0, done.stderr
    return json.loads(done.stdout, parse_int=float)["optimum"]


@pytest.mark.parametrize("name", CASES)
def test_the_same_optimum_as_rectfit_cli(name):
    run, arguments, step = CASES[name]
    fit = run()
    found = rectfit.optimum(fit, step)
    assert repr(found) == repr(fit.optimum(step))
    if arguments is None:
        # A contour given only as points: the optimum in its own coordinates is the shifted one
        # moved back.
        shift = fit.shift
        assert found.rectangle == (found.shifted_rectangle.xmin + shift[0],
                                   found.shifted_rectangle.xmax + shift[0],
                                   found.shifted_rectangle.ymin + shift[1],
                                   found.shifted_rectangle.ymax + shift[1])
        return
    expected = cli_optimum(arguments, step)
    if expected is None:
        assert found is None
        return
    assert [bits(v) for v in found.shifted_rectangle] == [bits(expected["rectangle"][k]) for k in SIDES]
    assert [bits(v) for v in found.rectangle] == [
        bits(expected["input_rectangle"][k]) for k in SIDES]
    assert bits(found.exact_type1) == bits(expected["exact_type1"])
    assert bits(found.exact_type2) == bits(expected["exact_type2"])
    assert found.moves == tuple(int(expected["moves"][k]) for k in ("left", "right", "bottom", "top"))
    assert found.lattice == {k: (v if k == "step" else int(v)) for k, v in expected["lattice"].items()}


def test_the_optimum_is_within_the_threshold_and_no_worse_than_the_greedy():
    fit = rectfit.fit_ellipse(5, 3, 10000, 0.25, 0.1)
    found = fit.optimum()
    assert found.exact_type2 <= 0.1
    assert found.exact_type1 <= fit.exact_type1
    assert found.moves == (2, 2, 1, 2)


@pytest.mark.parametrize("step", [0.0, -1.0, float("nan")])
def test_a_lattice_step_that_is_not_a_positive_number_is_refused(step):
    fit = rectfit.fit_ellipse(5, 3, 100, 0.25, 0.1)
    with pytest.raises(ValueError):
        fit.optimum(step)


INTERRUPTED_SEARCH = """
import os, signal, threading, time
import rectfit
# A square with spikes 1e-14 wide to the left and the right: every rectangle that holds the
# square ties in its type I error, so the search looks at all of them (some 10 s here).
e = 1e-14
points = [(0, 0), (1, 0), (1, 0.5), (3, 0.5), (3, 0.5 + e), (1, 0.5 + e), (1, 1), (0, 1),
          (0, 0.5 + e), (-2, 0.5 + e), (-2, 0.5), (0, 0.5)]
fit = rectfit.fit(points, 0.01, 0.6)
sent = []
def interrupt():
    time.sleep(0.5)
    sent.append(time.monotonic())
    os.kill(os.getpid(), signal.SIGINT)
threading.Thread(target=interrupt).start()
try:
    fit.optimum(0.00005)
    print("ended")
except KeyboardInterrupt:
    print("interrupted", time.monotonic() - sent[0])
"""


def test_ctrl_c_ends_a_long_search():
    # In a fresh interpreter, as a user's script: once, the interrupt waited for the search's end.
    done = subprocess.run([sys.executable, "-c", INTERRUPTED_SEARCH], capture_output=True,
                          text=True, timeout=120, check=False)
    assert done.returncode == 0, done.stderr
    word, *latency = done.stdout.split()
    assert word == "interrupted"
    print(f"KeyboardInterrupt {float(latency[0]):.3f} s after SIGINT")
    # Far sooner than the search's remaining 10 s, however busy the machine (some 0.04 s alone).
    assert float(latency[0]) < 2
