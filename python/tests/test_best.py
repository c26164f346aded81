"""The best rectangle at all, and the lattice's best without a greedy run."""

import math
import pickle
import subprocess
import sys
import warnings

import numpy as np
import pytest

import rectfit
from conftest import SOURCE

L_SHAPE = [[0, 0], [4, 0], [4, 1], [1, 1], [1, 3], [0, 3]]
HORSE = SOURCE / "bench/data/horse.txt"


def proven(best, threshold):
    assert best.exact_type2 <= threshold
    assert best.lower_bound <= best.exact_type1 <= best.lower_bound + best.tolerance


@pytest.mark.parametrize("threshold", [0.05, 0.1, 0.2])
def test_the_l_shape_as_worked_by_hand(threshold):
    # The bar [0, 4] x [0, 1] raised by b = 4t / (3 - 4t): type I (2 - b) / 6.
    b = 4 * threshold / (3 - 4 * threshold)
    best = rectfit.best_rectangle(L_SHAPE, threshold)
    proven(best, threshold)
    assert best.exact_type1 == pytest.approx((2 - b) / 6, abs=2e-9)
    assert tuple(best.rectangle) == pytest.approx((0, 4, 0, 1 + b), abs=1e-6)


def test_a_step_gives_the_lattice_optimum_of_a_run_without_its_greedy_moves():
    # The run's records only start the search: the proven optimum is the same without them.
    points = rectfit.ellipse(5, 3, 200)
    for step, threshold in [(0.25, 0.1), (0.1, 0.05)]:
        alone = rectfit.best_rectangle(points, threshold, step=step)
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", rectfit.FitWarning)
            after = rectfit.fit(points, step, threshold).optimum()
        assert isinstance(alone, rectfit.Optimum)
        assert alone == after


def test_the_best_at_all_never_loses_to_a_lattice_of_any_step():
    points = rectfit.read_contour(HORSE)
    best = rectfit.best_rectangle(points, 0.1)
    proven(best, 0.1)
    width = points[:, 0].max() - points[:, 0].min()
    for lines in (15, 30, 60):
        lattice = rectfit.best_rectangle(points, 0.1, step=width / lines)
        assert best.lower_bound <= lattice.exact_type1
        assert best.exact_type1 <= lattice.exact_type1


def test_shapely_far_from_the_origin_judged_by_shapely():
    geometry = pytest.importorskip("shapely.geometry")
    angles = np.linspace(0, 2 * math.pi, 65)[:-1]
    disk = geometry.Polygon(np.column_stack([4e5 + np.cos(angles), -3e5 + np.sin(angles)]))
    best = rectfit.best_rectangle(disk, 0.05)
    proven(best, 0.05)
    box = best.rectangle.to_shapely()
    inside = disk.intersection(box).area
    assert best.exact_type1 == pytest.approx(1 - inside / disk.area, abs=1e-8)
    assert best.exact_type2 == pytest.approx(1 - inside / box.area, abs=1e-8)
    # A square about the centre.
    assert best.rectangle.width == pytest.approx(best.rectangle.height, abs=1e-4)
    assert box.centroid.x == pytest.approx(4e5, abs=1e-4)


def test_none_below_zero_and_a_rectangle_is_its_own_best():
    assert rectfit.best_rectangle(L_SHAPE, -0.01) is None
    square = [[1, 2], [4, 2], [4, 7], [1, 7]]
    best = rectfit.best_rectangle(square, 0.1)
    assert tuple(best.rectangle) == (1, 4, 2, 7)
    assert (best.exact_type1, best.lower_bound) == (0, 0)


def test_the_value_is_immutable_and_pickles():
    best = rectfit.best_rectangle(L_SHAPE, 0.1, angle=10)
    assert best.angle == 10 and best.rectangle.angle == 10
    assert pickle.loads(pickle.dumps(best)) == best
    with pytest.raises(AttributeError):
        best.tolerance = 1


@pytest.mark.parametrize("arguments, error", [
    ({"lines": 60, "angle": 10}, NotImplementedError),
    ({"orientation": "best", "tolerance": -1e-9}, ValueError),
    ({"orientation": "worst", "step": 0.1}, ValueError),
    ({"tolerance": -1e-9}, ValueError),
    ({"tolerance": math.nan}, ValueError),
    ({"threads": 0}, ValueError),
    ({"step": 0}, ValueError),
])
def test_what_is_refused(arguments, error):
    with pytest.raises(error):
        rectfit.best_rectangle(L_SHAPE, 0.1, **arguments)


def test_a_larger_tolerance_proves_less_and_costs_less():
    points = rectfit.ellipse(5, 3, 200)
    tight = rectfit.best_rectangle(points, 0.1)
    loose = rectfit.best_rectangle(points, 0.1, tolerance=1e-3)
    proven(loose, 0.1)
    assert loose.tolerance == 1e-3
    assert loose.lower_bound <= tight.exact_type1


INTERRUPTED_SEARCH = """
import os, signal, threading, time
import rectfit
points = rectfit.ellipse(5, 3, 10000)  # some 20 s to prove
sent = []
def interrupt():
    time.sleep(0.5)
    sent.append(time.monotonic())
    os.kill(os.getpid(), signal.SIGINT)
threading.Thread(target=interrupt).start()
try:
    rectfit.best_rectangle(points, 0.1, threads=1)
    print("ended")
except KeyboardInterrupt:
    print("interrupted", time.monotonic() - sent[0])
"""


@pytest.mark.parametrize("search", [
    "rectfit.best_rectangle(points, 0.1, threads=1)",
    # Over every angle, on every processor: the angles' searches end as one.
    "rectfit.best_rectangle(rectfit.ellipse(5, 3, 400), 0.1, orientation='best', "
    "tolerance=1e-6)",
])
def test_ctrl_c_ends_a_long_search(search):
    script = INTERRUPTED_SEARCH.replace("rectfit.best_rectangle(points, 0.1, threads=1)", search)
    done = subprocess.run([sys.executable, "-c", script], capture_output=True,
                          text=True, timeout=120, check=False)
    assert done.returncode == 0, done.stderr
    word, *latency = done.stdout.split()
    assert word == "interrupted"
    assert float(latency[0]) < 2


TURNED_RECTANGLE = """
import numpy as np
import rectfit
turn = np.radians(30)
corners = np.array([[0, 0], [3, 0], [3, 1], [0, 1]]) @ np.array(
    [[np.cos(turn), np.sin(turn)], [-np.sin(turn), np.cos(turn)]]) + [2, -5]
best = rectfit.best_rectangle(corners, 0.1, orientation="best", tolerance=1e-6)
print(best.angle, best.exact_type1, best.lower_bound, best.tolerance)
found = np.array(best.rectangle.corners)
print(max(np.min(np.hypot(*(found - corner).T)) for corner in corners))
"""


def test_over_every_angle_a_turned_rectangle_gives_itself_in_a_fresh_interpreter():
    done = subprocess.run([sys.executable, "-c", TURNED_RECTANGLE], capture_output=True,
                          text=True, check=True)
    angle, type1, bound, tolerance = map(float, done.stdout.split()[:4])
    assert abs(angle - 30) <= 1e-6
    assert abs(type1) <= 1e-12 and bound == 0 and tolerance == 1e-6
    assert float(done.stdout.split()[4]) < 1e-9


TURNED_SHAPE = """
import shapely.affinity, shapely.geometry
import rectfit
lake = shapely.geometry.MultiPolygon([
    shapely.geometry.Polygon([(0, 0), (8, 0), (8, 5), (0, 5)],
                             [[(1, 1), (1, 3), (3, 3), (3, 1)]]),
    shapely.geometry.Polygon([(10, 0), (12, 0), (12, 2), (10, 2)])])
turned = shapely.affinity.rotate(lake, 20, origin=(0, 0))
own = rectfit.best_rectangle(lake, 0.3)
best = rectfit.best_rectangle(turned, 0.3, orientation="best")
box = best.rectangle.to_shapely()
held = box.intersection(turned).area
print(own.exact_type1, best.exact_type1, best.lower_bound, best.tolerance, best.angle,
      1 - held / turned.area, 1 - held / box.area, best.exact_type2)
"""


def test_over_every_angle_a_shapely_shape_is_taken_whole_and_judged_by_geos():
    pytest.importorskip("shapely")
    done = subprocess.run([sys.executable, "-c", TURNED_SHAPE], capture_output=True, text=True,
                          check=True)
    own, type1, bound, tolerance, angle, judged1, judged2, type2 = map(float,
                                                                       done.stdout.split())
    assert tolerance == rectfit.TURNED_TOLERANCE
    assert type1 <= own + 1e-9 and bound <= own + 1e-9 and type1 - bound <= tolerance
    assert abs(angle - 20) <= 1e-3
    assert abs(judged1 - type1) <= 1e-9 and abs(judged2 - type2) <= 1e-9 and type2 <= 0.3


TURNED_LAYER = """
import geopandas, shapely.affinity, shapely.geometry
import rectfit
square = shapely.geometry.box(0, 0, 4, 3)
layer = geopandas.GeoDataFrame({"name": ["turned", "l"]}, geometry=[
    shapely.affinity.rotate(square, 35, origin=(0, 0)),
    shapely.geometry.Polygon([(0, 0), (4, 0), (4, 1), (1, 1), (1, 3), (0, 3)])])
boxes = rectfit.fit_layer(layer, 0.1, lines=None, orientation="best")
for row in boxes.itertuples():
    print(row.angle, row.type1, row.lower_bound)
"""


def test_a_layer_over_every_angle_without_lines():
    pytest.importorskip("geopandas")
    done = subprocess.run([sys.executable, "-c", TURNED_LAYER], capture_output=True, text=True,
                          check=True)
    (turned, square1, square_bound), (l_angle, l1, l_bound) = (
        map(float, line.split()) for line in done.stdout.splitlines())
    assert abs(turned - 35) <= 1e-6 and abs(square1) <= 1e-12 and square_bound == 0
    assert l_bound <= l1 <= l_bound + rectfit.TURNED_TOLERANCE
    # The bar of the L-shape at 0°, worked by hand: type I (2 - b) / 6, b = 0.4 / 2.6.
    assert l1 <= (2 - 0.4 / 2.6) / 6 + 1e-9 and l_bound <= (2 - 0.4 / 2.6) / 6
