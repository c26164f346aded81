"""Points of any layout and dtype that converts give the run of the same values; the reader and
the ellipse hand back the system's points as they are."""

from fractions import Fraction

import numpy as np
import pytest

import rectfit
from conftest import SOURCE, bits

STAR = rectfit.read_contour(SOURCE / "docs/contours/star.txt")


def strided(points, step):
    """Every `step`-th row of a larger array holding the points."""
    room = np.full((len(points) * step, 2), np.nan)
    room[::step] = points
    return room[::step]


def swapped_columns(points):
    """A view whose columns run backwards in memory."""
    return np.ascontiguousarray(points[:, ::-1])[:, ::-1]


def structured_field(points):
    """A view into a record array: rows 24 bytes apart."""
    table = np.zeros(len(points), dtype=[("xy", "f8", 2), ("tag", "i8")])
    table["xy"] = points
    return table["xy"]


# (how the star is handed in, the float64 values it stands for, the step).
LAYOUTS = {
    "float64": (lambda p: p, lambda p: p, 0.1),
    "list of lists": (lambda p: p.tolist(), lambda p: p, 0.1),
    "tuple of tuples": (lambda p: tuple(map(tuple, p)), lambda p: p, 0.1),
    "Fortran order": (np.asfortranarray, lambda p: p, 0.1),
    "every other row": (lambda p: strided(p, 2), lambda p: p, 0.1),
    "every fifth row": (lambda p: strided(p, 5), lambda p: p, 0.1),
    "rows backwards": (lambda p: p[::-1].copy()[::-1], lambda p: p, 0.1),
    "columns backwards in memory": (swapped_columns, lambda p: p, 0.1),
    "transposed storage": (lambda p: np.ascontiguousarray(p.T).T, lambda p: p, 0.1),
    "inside a record array": (structured_field, lambda p: p, 0.1),
    "float32": (lambda p: p.astype(np.float32), lambda p: p.astype(np.float32), 0.1),
    "long double": (lambda p: p.astype(np.longdouble), lambda p: p, 0.1),
    "integers": (lambda p: np.rint(p * 100).astype(np.int32), lambda p: np.rint(p * 100), 10.0),
    "unsigned integers": (lambda p: np.rint(p * 100).astype(np.uint16), lambda p: np.rint(p * 100),
                          10.0),
    "fractions": (lambda p: np.array([[Fraction(v) for v in row] for row in p], dtype=object),
                  lambda p: p, 0.1),
}


def figures(fit):
    return (fit.moves, bits(fit.type1), bits(fit.type2), bits(fit.exact_type1),
            bits(fit.exact_type2), [bits(v) for v in fit.rectangle], fit.edges.tolist())


@pytest.mark.parametrize("hand_in, values, step", LAYOUTS.values(), ids=LAYOUTS.keys())
def test_every_layout_runs_on_the_same_values(hand_in, values, step):
    expected = np.ascontiguousarray(values(STAR), dtype=np.float64)
    assert figures(rectfit.fit(hand_in(STAR), step, 0.1)) == figures(
        rectfit.fit(expected, step, 0.1))


def test_arrays_given_are_left_as_they_were():
    points = STAR - 5.0
    before = points.copy()
    rectfit.fit(points, 0.1, 0.1)
    rectfit.exact_errors(points, rectfit.Rectangle(0, 1, 0, 1))
    assert np.array_equal(points, before)


def test_result_arrays_are_read_only():
    fit = rectfit.fit(STAR, 0.1, 0.1)
    for values in (fit.edges, fit.records.type1, fit.records.rectangles, fit.records.exact_type2):
        with pytest.raises(ValueError):
            values[0] = 0


def test_records_outlive_their_fit():
    records = rectfit.fit(STAR, 0.1, 0.1).records
    rectangles, exact = records.rectangles, records.exact_type1
    del records
    assert rectangles[-1].tolist() == [1.7468000000000006, 4.253200000000006,
                                       1.2729000000000001, 3.900000000000007]
    assert exact[0] == 0.0


# (the contour file's text, the points read).
READS = {
    "plain": ("1 2\n3 4\n", [[1, 2], [3, 4]]),
    "negative, not shifted": ("-1.5 -2\r\n3 -4\r\n", [[-1.5, -2], [3, -4]]),
    "negative zero kept": ("-0 1\n", [[-0.0, 1]]),
    "y on the next line": ("7\n8\n", [[7, 8]]),
    "rest of the line ignored": ("1 2 3 4\n5 6 x\n", [[1, 2], [5, 6]]),
    "ended by Ctrl+Z": ("1 2\n\x1a3 4\n", [[1, 2]]),
    "empty": ("", np.zeros((0, 2))),
}


@pytest.mark.parametrize("text, points", READS.values(), ids=READS.keys())
def test_read_contour_gives_the_points_as_read(tmp_path, text, points):
    path = tmp_path / "contour.txt"
    path.write_bytes(text.encode())
    read = rectfit.read_contour(path)
    assert read.dtype == np.float64 and read.shape == np.shape(points)
    assert [bits(v) for v in read.ravel()] == [bits(v) for v in np.ravel(points)]


@pytest.mark.parametrize("path", ["str", "bytes", "pathlib"])
def test_read_contour_takes_any_path(tmp_path, path):
    file = tmp_path / "contour.txt"
    file.write_text("1 2\n")
    given = {"str": str(file), "bytes": bytes(file), "pathlib": file}[path]
    assert rectfit.read_contour(given).tolist() == [[1, 2]]


def test_the_ellipse_carries_its_doubled_end_points():
    points = rectfit.ellipse(5, 3, 10)
    # (5, 0) of the upper half is followed by (5, -0) of the lower, and the last point repeats
    # the first: the upper half's last step lands exactly on a.
    assert points[0].tolist() == [-5, 0] and points[-1].tolist() == [-5, 0]
    end = int(np.flatnonzero(points[:, 0] == 5)[0])
    assert [bits(v) for v in points[end:end + 2].ravel()] == [bits(5.0), bits(0.0), bits(5.0),
                                                              bits(-0.0)]


# Calls the compiled module runs and makes a Fit of at once (a float64 array, the defaults but
# step, threshold and shift_to_axes), each beside the same call the general way takes (a list).
PLAIN_CALLS = {
    "float step": (STAR, (0.1, 0.1), {}),
    "whole-number step and threshold": (STAR * 10, (1, 0), {}),
    "NumPy float step": (STAR, (np.float64(0.1), 0.1), {}),
    "shifted onto the axes": (STAR + 1e5, (0.1, 0.1), {"shift_to_axes": True}),
    "below the axes": (STAR - 3, (0.1, 0.1), {}),
    "negative zero angle": (STAR, (0.1, 0.1), {"angle": -0.0}),
    "more points than a held run": (rectfit.ellipse(5, 3, 40), (0.25, 0.1), {}),
    "one point": (np.array([[1.0, 2.0]]), (0.25, 0.1), {}),
}


@pytest.mark.parametrize("points, numbers, options", PLAIN_CALLS.values(),
                         ids=PLAIN_CALLS.keys())
def test_a_plain_call_makes_the_general_ways_fit(points, numbers, options):
    import pickle
    import warnings

    with warnings.catch_warnings():
        warnings.simplefilter("ignore", rectfit.FitWarning)
        try:
            general = rectfit.fit(points.tolist(), *numbers, **options)
        except Exception as fault:  # noqa: BLE001 - the plain call must raise the same
            with pytest.raises(type(fault)) as raised:
                rectfit.fit(points, *numbers, **options)
            assert str(raised.value) == str(fault)
            return
        plain = rectfit.fit(points, *numbers, **options)
    assert type(plain) is rectfit.Fit
    assert plain == general and hash(plain) == hash(general)
    assert plain.inputs == general.inputs
    assert [(type(plain.step), plain.step), (type(plain.threshold), plain.threshold)] == [
        (float, float(numbers[0])), (float, float(numbers[1]))]
    assert plain.to_dict() == general.to_dict()
    assert pickle.loads(pickle.dumps(plain)) == general
    assert plain.warnings == general.warnings


# Faults of a plain call: the messages and kinds of the general way (a list of the points).
PLAIN_FAULTS = {
    "infinite step": (STAR, (float("inf"), 0.1)),
    "NaN threshold": (STAR, (0.1, float("nan"))),
    "NaN point": (np.array([[0.0, 0.0], [1.0, np.nan], [0.0, 0.0]]), (0.1, 0.1)),
    "too many moves": (STAR, (1e-9, 0.0)),
    "integer too large for a float": (STAR, (10**400, 0.1)),
    "no step at all": (STAR, (0.0, 0.1)),
}


@pytest.mark.parametrize("points, numbers", PLAIN_FAULTS.values(), ids=PLAIN_FAULTS.keys())
def test_a_plain_call_raises_the_general_ways_faults(points, numbers):
    with pytest.raises(Exception) as general:
        rectfit.fit(points.tolist(), *numbers)
    with pytest.raises(type(general.value)) as plain:
        rectfit.fit(points, *numbers)
    assert str(plain.value) == str(general.value)
