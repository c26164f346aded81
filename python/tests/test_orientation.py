"""Runs at an angle and the best orientation: the same as rectfit-cli's --angle and
--orientation best, the same as a run on the turned points, and against OpenCV's enclosing
rectangle of least area."""

import copy
import json
import math
import pickle
import subprocess
import sys

import numpy as np
import pytest

import rectfit
from conftest import SOURCE, run_cli

CONTOURS = SOURCE / "docs" / "contours"

# The runs' warnings are the subject of other tests.
pytestmark = pytest.mark.filterwarnings("ignore::rectfit.FitWarning")
# The simple ones: the bowtie crosses itself.
SIMPLE = ("diamond", "l-shape", "star")


def turned(points, degrees):
    """The points turned by minus `degrees` about the origin."""
    c, s = math.cos(math.radians(degrees)), math.sin(math.radians(degrees))
    return np.asarray(points, float) @ np.array([[c, -s], [s, c]])


def test_angle_zero_is_the_run_without_it():
    star = rectfit.read_contour(CONTOURS / "star.txt")
    assert rectfit.fit(star, 0.3, angle=0) == rectfit.fit(star, 0.3)
    assert rectfit.fit(star, 0.3, angle=0).rectangle.angle == 0.0


def test_a_run_at_an_angle_is_the_run_of_the_turned_points():
    star = rectfit.read_contour(CONTOURS / "star.txt")
    at_angle = rectfit.fit(star, 0.3, 0.1, angle=25)
    of_turned = rectfit.fit(turned(star, 25), 0.3, 0.1)
    assert at_angle.angle == 25.0 and at_angle.moves == of_turned.moves
    assert at_angle.exact_type1 == pytest.approx(of_turned.exact_type1, abs=1e-9)
    assert tuple(at_angle.rectangle) == pytest.approx(tuple(of_turned.rectangle), abs=1e-9)
    # The corners turn back into the frame's rectangle, and its figures are the run's.
    back = turned(at_angle.rectangle.corners, 25)
    r = at_angle.rectangle
    expected = [r.xmin, r.ymin, r.xmax, r.ymin, r.xmax, r.ymax, r.xmin, r.ymax]
    assert back.ravel().tolist() == pytest.approx(expected, abs=1e-9)
    assert rectfit.exact_errors(star, at_angle.rectangle) == pytest.approx(
        (at_angle.exact_type1, at_angle.exact_type2), abs=1e-12)
    sides = dict(zip(("xmin", "xmax", "ymin", "ymax"), r))
    assert rectfit.exact_errors(star, sides, angle=25) == rectfit.exact_errors(star, r)
    best = at_angle.optimum()
    assert best.angle == 25.0 and best.rectangle.angle == 25.0
    assert pickle.loads(pickle.dumps(at_angle)) == at_angle
    assert pickle.loads(pickle.dumps(best)) == best
    assert at_angle != rectfit.fit(star, 0.3, 0.1, angle=26)


def test_the_dictionary_is_rectfit_clis_json():
    path = CONTOURS / "star.txt"
    done = run_cli("--json", "--optimum", "--angle", "25", "--step", "0.3", "--file", str(path))
    assert done.returncode == 0, done.stderr
    cli = json.loads(done.stdout)
    fit = rectfit.fit(rectfit.read_contour(path), 0.3, 0.1, angle=25)
    mine = fit.to_dict()
    for name in ("moves", "exact_type1", "rectangle", "input_rectangle", "angle", "corners"):
        assert mine[name] == cli[name], name
    best = fit.optimum()
    assert [list(c) for c in best.rectangle.corners] == cli["optimum"]["corners"]
    assert best.exact_type1 == cli["optimum"]["exact_type1"]


def rectangle_at(degrees, per_side=50):
    """A 4 x 2 rectangle centred at (10, -3) drawn at `degrees`, closed."""
    corners = [(-2, -1), (2, -1), (2, 1), (-2, 1)]
    points = []
    for (ax, ay), (bx, by) in zip(corners, corners[1:] + corners[:1]):
        for t in np.arange(per_side) / per_side:
            points.append((ax + t * (bx - ax), ay + t * (by - ay)))
    points = turned(points, -degrees) + (10, -3)
    return np.vstack([points, points[:1]])


def test_the_best_orientation_of_a_rectangle_is_its_angle():
    found = rectfit.best_orientation(rectangle_at(30), 0.05, 0.01)
    assert found.angle == pytest.approx(30, abs=0.01)
    assert found.optimum.exact_type1 < 1e-6
    angles = [angle for angle, _, _ in found.tried]
    assert angles == sorted(set(angles)) and 0 <= angles[0] and angles[-1] < 90
    # The same as rectfit-cli's.
    assert rectfit.optimum(rectangle_at(30), 0.05, angle=found.angle) is not None


def test_the_best_orientation_is_refused_for_bad_counts():
    with pytest.raises(ValueError, match="angles"):
        rectfit.best_orientation(rectangle_at(30), 0.05, 0.01, angles=0)
    with pytest.raises(TypeError):
        rectfit.best_orientation(rectangle_at(30), 0.05, 0.01, angles=1.5)
    with pytest.raises(ValueError, match="threads"):
        rectfit.best_orientation(rectangle_at(30), 0.05, 0.01, threads=0)


def polygon_area(points):
    x, y = np.asarray(points, float).T
    return abs(np.dot(x, np.roll(y, -1)) - np.dot(y, np.roll(x, -1))) / 2


@pytest.mark.parametrize("name", SIMPLE)
def test_above_the_enclosing_rectangles_type_two_nothing_is_left_out(name):
    cv2 = pytest.importorskip("cv2", reason="OpenCV (Debian: python3-opencv) is not installed")
    points = rectfit.read_contour(CONTOURS / f"{name}.txt")
    (_, _), (w, h), _ = cv2.minAreaRect(points.astype(np.float32))
    enclosing_type2 = 1 - polygon_area(points) / (w * h)
    found = rectfit.best_orientation(points, 0.05, enclosing_type2 + 0.01)
    assert found.optimum.exact_type1 == pytest.approx(0, abs=1e-12)


def test_a_rectangle_keeps_its_frame_through_copies_and_comparisons():
    turned_box = rectfit.Rectangle(1.0, 3.0, 0.0, 1.0, angle=30)
    plain = rectfit.Rectangle(1.0, 3.0, 0.0, 1.0)
    xmin, xmax, ymin, ymax = turned_box
    assert (xmin, xmax, ymin, ymax) == (1.0, 3.0, 0.0, 1.0)
    assert turned_box != plain and plain == (1.0, 3.0, 0.0, 1.0)
    assert len({turned_box, plain, rectfit.Rectangle(1.0, 3.0, 0.0, 1.0, angle=30)}) == 2
    for kept in (pickle.loads(pickle.dumps(turned_box)), copy.copy(turned_box),
                 copy.deepcopy(turned_box), turned_box._replace(xmax=3.0)):
        assert kept == turned_box and kept.angle == 30.0
    assert repr(turned_box).endswith(", angle=30.0)") and repr(plain).endswith("ymax=1.0)")
    with pytest.raises(AttributeError):
        turned_box.angle = 0
    # The corners: a quarter turn is exact, and the GeoJSON ring is the corners closed.
    assert rectfit.Rectangle(0.0, 2.0, 0.0, 1.0, angle=90).corners == (
        (0.0, 0.0), (0.0, 2.0), (-1.0, 2.0), (-1.0, 0.0))
    ring = turned_box.__geo_interface__["coordinates"][0]
    assert ring == turned_box.corners + turned_box.corners[:1]
    assert plain.corners == ((1.0, 0.0), (3.0, 0.0), (3.0, 1.0), (1.0, 1.0))
    shapely = pytest.importorskip("shapely.geometry")
    assert shapely.shape(turned_box).area == pytest.approx(2.0, abs=1e-12)
    assert turned_box.to_shapely().area == pytest.approx(2.0, abs=1e-12)


INTERRUPTED_ORIENTATION = """
import os, signal, threading, time
import rectfit
points = rectfit.ellipse()
sent = []
def interrupt():
    time.sleep(0.5)
    sent.append(time.monotonic())
    os.kill(os.getpid(), signal.SIGINT)
threading.Thread(target=interrupt).start()
start = time.monotonic()
try:
    rectfit.best_orientation(points, 0.002, 0.02, threads=2)
    print("ended", time.monotonic() - start)
except KeyboardInterrupt:
    print("interrupted", time.monotonic() - sent[0])
"""


def test_ctrl_c_ends_the_search_of_the_best_orientation():
    # In a fresh interpreter, as a user's script.
    done = subprocess.run([sys.executable, "-c", INTERRUPTED_ORIENTATION], capture_output=True,
                          text=True, timeout=300, check=False)
    assert done.returncode == 0, done.stderr
    word, latency = done.stdout.split()
    assert word == "interrupted", done.stdout
    assert float(latency) < 2
