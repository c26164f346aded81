"""The exact errors of a rectangle for a polygon given as points."""

import numpy as np
import pytest

import rectfit
from conftest import SOURCE, bits

SQUARE = [[0, 0], [2, 0], [2, 2], [0, 2]]
TRIANGLE = [[0, 0], [4, 0], [0, 4]]
L_SHAPE = [[0, 0], [4, 0], [4, 1], [1, 1], [1, 3], [0, 3]]

# (points, rectangle (xmin, xmax, ymin, ymax), (type I, type II) or None).
CASES = {
    "left half of a square": (SQUARE, (0, 1, 0, 2), (0.5, 0.0)),
    "clockwise": (SQUARE[::-1], (0, 1, 0, 2), (0.5, 0.0)),
    "closed by repeating the first point": (SQUARE + SQUARE[:1], (0, 1, 0, 2), (0.5, 0.0)),
    "rectangle around the square": (SQUARE, (-1, 3, 0, 2), (0.0, 0.5)),
    "rectangle apart": (SQUARE, (5, 6, 5, 6), (1.0, 1.0)),
    "rectangle without width": (SQUARE, (1, 1, 0, 2), (1.0, None)),
    "inverted rectangle": (SQUARE, (2, 1, 0, 2), (1.0, None)),
    "corner of a triangle": (TRIANGLE, (0, 2, 0, 2), (0.5, 0.0)),
    "box of a triangle": (TRIANGLE, (0, 4, 0, 4), (0.0, 0.5)),
    "upright of an L": (L_SHAPE, (0, 1, 0, 3), (0.5, 0.0)),
    "box of an L": (L_SHAPE, (0, 4, 0, 3), (0.0, 0.5)),
    "bow-tie": ([[0, 0], [4, 4], [4, 0], [0, 2]], (0, 4, 0, 4), None),
    "point visited twice": ([[0, 0], [2, 0], [1, 1], [2, 2], [0, 2], [1, 1]], (0, 2, 0, 2), None),
    "two points": ([[0, 0], [1, 1]], (0, 1, 0, 1), None),
    "no area": ([[0, 0], [1, 1], [2, 2]], (0, 2, 0, 2), None),
}


@pytest.mark.parametrize("points, rectangle, expected", CASES.values(), ids=CASES.keys())
def test_exact_errors(points, rectangle, expected):
    assert rectfit.exact_errors(points, rectfit.Rectangle(*rectangle)) == expected


def test_a_fits_exact_errors_are_those_of_its_contour_in_the_runs_frame():
    star = rectfit.read_contour(SOURCE / "docs/contours/star.txt") - (5.0, 4.0)
    fit = rectfit.fit(star, 0.1, 0.1)
    # The reader's shift: each coordinate less the minimum, as a double subtraction.
    shifted = star - np.array(fit.shift)
    exact = rectfit.exact_errors(shifted, fit.shifted_rectangle)
    assert [bits(v) for v in exact] == [bits(fit.exact_type1), bits(fit.exact_type2)]
    # Along the records the figures are updated strip by strip, to within a few roundings.
    records = fit.records
    for r in (0, len(records) // 2, len(records) - 1):
        assert (records.exact_type1[r], records.exact_type2[r]) == pytest.approx(
            rectfit.exact_errors(shifted, records[r].shifted_rectangle), rel=1e-12, abs=1e-14)
