"""Arguments that are not what a call takes are refused with a sentence of ours, before any
run; a run's fault names Python's own argument. Each case runs in a fresh interpreter, as a
user's script would."""

import subprocess
import sys

import pytest

PRELUDE = """
import numpy as np
import rectfit
square = np.array([[0, 0], [2, 0], [2, 2], [0, 2], [0, 0]], dtype=float)
def shown(call):
    try:
        call()
    except Exception as error:
        print(type(error).__name__, error, sep=": ")
    else:
        print("no error")
"""

# (the call, the exception's type, a part of its message).
REFUSED = {
    "a text among object points": (
        "rectfit.fit(np.array([['0_0', 0], [1, 0], [1, 1], [0, 0]], dtype=object))",
        "TypeError", "not str '0_0'"),
    "bytes among object points": (
        "rectfit.exact_errors(np.array([[b'1', 0], [1, 0], [1, 1]], dtype=object), "
        "rectfit.Rectangle(0, 1, 0, 1))", "TypeError", "not bytes"),
    "a boolean among object points": (
        "rectfit.best_orientation(np.array([[True, 0], [1, 0], [1, 1], [0, 0]], dtype=object))",
        "TypeError", "not bool True"),
    "an angle as a text": ("rectfit.fit(square, angle='30')", "TypeError",
                           "angle must be a number, not '30'"),
    "fit_many's step as a text": ("rectfit.fit_many([square, square], step='0.5')", "TypeError",
                                  "step must be a number, not '0.5'"),
    "fit_many's batch of -1": ("rectfit.fit_many([square], batch_size=-1)", "ValueError",
                               "batch_size must be at least 1, not -1"),
    "fit_many's batch as a fraction": ("rectfit.fit_many([square], batch_size=1.5)", "TypeError",
                                       "batch_size must be a whole number"),
    "a __geo_interface__ without coordinates": (
        "rectfit.fit(type('G', (), {'__geo_interface__': {'type': 'Polygon'}})())",
        "ValueError", "no 'coordinates' member"),
    "a __geo_interface__ that is no mapping": (
        "rectfit.fit(type('G', (), {'__geo_interface__': 5})())", "TypeError",
        "not a GeoJSON mapping"),
    "a __geo_interface__ whose rings are a number": (
        "rectfit.fit(type('G', (), {'__geo_interface__': {'type': 'Polygon', "
        "'coordinates': 5}})())", "ValueError", "must be a list of rings, not int"),
    "a __geo_interface__ without a type": (
        "rectfit.fit(type('G', (), {'__geo_interface__': {'coordinates': []}})())",
        "ValueError", "no 'type' member"),
    "a mapping without a type": (
        "rectfit.fit({'coordinates': [[0, 0], [1, 0], [1, 1], [0, 0]]})", "TypeError",
        "this mapping has no 'type' member: it is no GeoJSON geometry"),
    "a turned rectangle at another angle": (
        "rectfit.exact_errors(square, rectfit.Rectangle(0, 1, 0, 1, angle=30), angle=0)",
        "ValueError", "not the rectangle's own angle 30.0"),
    "a lattice too fine names step=": (
        "rectfit.optimum(rectfit.fit(square, 0.25, 0.5), step=1e-7)", "ValueError",
        "; pass a coarser step="),
}


def shown(call):
    script = PRELUDE + f"shown(lambda: {call})\n"
    done = subprocess.run([sys.executable, "-W", "ignore", "-c", script], capture_output=True,
                          text=True, check=False)
    assert done.returncode == 0, done.stderr
    return done.stdout.strip()


@pytest.mark.parametrize("call, kind, message", REFUSED.values(), ids=REFUSED.keys())
def test_refused_with_a_sentence_of_ours(call, kind, message):
    line = shown(call)
    assert line.startswith(kind + ": "), line
    assert message in line, line
    assert "--optimum-step" not in line, line


# (the call, what it prints).
ANSWERED = {
    # The rectangle's own angle when none is given; the same angle given agrees.
    "a turned rectangle at its own angle": (
        "print(rectfit.exact_errors(square, rectfit.Rectangle(0, 1, 0, 1, angle=30)) == "
        "rectfit.exact_errors(square, rectfit.Rectangle(0, 1, 0, 1, angle=30), angle=30) == "
        "rectfit.exact_errors(square, rectfit.Rectangle(0, 1, 0, 1), angle=30))", "True"),
    # The greedy run at the default step would take more than 10000 moves; the lattice of the
    # step given needs none of it.
    "the optimum of points whose greedy run fails": (
        "large = rectfit.ellipse(5, 3, 200) * 1e4\n"
        "shown(lambda: rectfit.fit(large))\n"
        "found = rectfit.optimum(large, step=1000)\n"
        "print(found.exact_type2 <= 0.1, found.lattice['step'])",
        "ValueError: Too many moves (more than 10000).\nTrue 1000.0"),
    # No rectangle has a type II error below 0: answered at once, where the search once ran
    # for minutes before "too long".
    "a threshold below 0": (
        "points = rectfit.ellipse(5, 3, 1000)\n"
        "print(rectfit.best_orientation(points, 0.01, -1).angle)\n"
        "print(rectfit.optimum(rectfit.fit(points, 0.01, -1)))", "None\nNone"),
    # Far from the origin and off the axes: the same rectangle as the fit's own optimum.
    "the optimum without a greedy run is the fit's": (
        "moved = rectfit.ellipse(5, 3, 200) + [-7.5, 1e5]\n"
        "fit = rectfit.fit(moved, 1.0, 0.1)\n"
        "found = rectfit._rectfit.optimum_of_points(moved, 1.0, 0.1)\n"
        "print(rectfit.Optimum._of(found) == fit.optimum())", "True"),
}


@pytest.mark.parametrize("script, printed", ANSWERED.values(), ids=ANSWERED.keys())
def test_answered(script, printed):
    done = subprocess.run([sys.executable, "-W", "ignore", "-c", PRELUDE + script],
                          capture_output=True, text=True, check=False)
    assert done.returncode == 0, done.stderr
    assert done.stdout.strip() == printed


def test_a_layer_is_refused_naming_what_to_pass():
    pytest.importorskip("geopandas")
    script = PRELUDE + """
import geopandas
from shapely.geometry import Polygon
layer = geopandas.GeoDataFrame(geometry=[Polygon(square), Polygon(square * 2)])
shown(lambda: rectfit.fit(layer.geometry))
shown(lambda: rectfit.fit(layer))
print(rectfit.fit(layer.geometry.iloc[1]).moves)
"""
    done = subprocess.run([sys.executable, "-W", "ignore", "-c", script], capture_output=True,
                          text=True, check=False)
    assert done.returncode == 0, done.stderr
    series, frame, moves = done.stdout.strip().split("\n")
    for line, kind in ((series, "GeoSeries"), (frame, "GeoDataFrame")):
        assert line.startswith(f"TypeError: points must be one geometry, not a {kind}"), line
        assert "layer.geometry.iloc[i]" in line, line
        assert "ambiguous" not in line, line
    assert moves == "0"


def test_a_whole_number_of_turns_is_no_turn():
    script = PRELUDE + """
points = rectfit.ellipse(5, 3, 100)
upright = rectfit.fit(points)
for angle in (360, -720.0, 1e-320, np.float64(3600)):
    turned = rectfit.fit(points, angle=angle)
    print(turned == upright, turned.rectangle.angle, turned.moves == upright.moves)
"""
    done = subprocess.run([sys.executable, "-W", "ignore", "-c", script], capture_output=True,
                          text=True, check=False)
    assert done.returncode == 0, done.stderr
    assert done.stdout.split("\n")[:-1] == ["True 0.0 True"] * 4


def test_not_closed_names_the_users_own_points():
    # The ellipse of n = 500 ends beside its first point; the run shifts it onto the axes, and
    # the warning once named the shifted points: "(3.64153E-14, ...) is not the first (0, 3)".
    script = PRELUDE + """
import warnings
with warnings.catch_warnings(record=True) as caught:
    warnings.simplefilter("always")
    fit = rectfit.fit(rectfit.ellipse(5, 3, 500))
print([str(w.message) for w in caught if "not-closed" in str(w.message)])
"""
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                          check=False)
    assert done.returncode == 0, done.stderr
    messages = done.stdout.strip()
    # Its last x is -4.999999999999964: six digits, as every warning's coordinates.
    assert "The last point (-5, -" in messages, messages
    assert "is not the first (-5, 0)" in messages, messages
