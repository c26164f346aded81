"""The module's figures equal rectfit-cli's --json and --records bit for bit."""

import numpy as np
import pytest

import rectfit
from conftest import SOURCE, bits, cli_results, run_cli

# (a, b, n, step, threshold) as rectfit-cli's fields take them.
ELLIPSES = {
    "defaults": ("5", "3", "10000", "0.25", "0.1"),
    "moves drawn": ("5", "3", "1000", "0.1", "0.05"),
    "doubled end points": ("5", "3", "10", "0.5", "0.1"),
    "long run": ("5", "3", "9999", "0.001", "0.02"),
    "circle of few points": ("1", "1", "7", "0.05", "0.01"),
    "flat": ("2.5", "0.5", "333", "0.01", "0.05"),
    "tall": ("3", "5", "500", "0.1", "0.1"),
    "threshold above the start": ("5", "3", "100", "0.25", "0.9"),
}

# (contour file, step, threshold).
FILES = {
    "diamond": ("docs/contours/diamond.txt", "0.25", "0.12"),
    "L shape": ("docs/contours/l-shape.txt", "0.1", "0.1"),
    "star": ("docs/contours/star.txt", "0.1", "0.1"),
    "bow-tie, no exact figures": ("docs/contours/bowtie.txt", "0.5", "0.1"),
    "square": ("tests/data/square.txt", "0.25", "0.05"),
    "shifted onto the axes": ("tests/data/shifted_square.txt", "0.25", "0.05"),
    "negative zero": ("tests/data/negative_zero.txt", "0.1", "0.1"),
    "long numbers": ("tests/data/long_numbers.txt", "0.1", "0.1"),
    "last line only x": ("tests/data/last_line_only_x.txt", "0.1", "0.1"),
    "ended by Ctrl+Z, type II below 0": ("tests/data/ctrl_z.txt", "0.1", "0.1"),
    "CR line ends": ("tests/data/cr_only.txt", "0.25", "0.1"),
    "test diamond": ("tests/data/diamond.txt", "0.05", "0.01"),
}


def assert_same_as_cli(fit, results, rows):
    assert fit.points == results["points"]
    assert fit.moves == results["moves"]
    for name in ("contour_area", "start_error2", "type1", "type2", "exact_type1", "exact_type2"):
        assert bits(getattr(fit, name)) == bits(results[name]), name
    sides = ("xmin", "xmax", "ymin", "ymax")
    assert [bits(v) for v in fit.shifted_rectangle] == [bits(results["rectangle"][k]) for k in sides]
    assert [bits(v) for v in fit.rectangle] == [bits(results["input_rectangle"][k]) for k in sides]
    assert [bits(v) for v in fit.shift] == [bits(results["shift"][k]) for k in ("x", "y")]
    assert fit.edges.tolist() == results["edges"]

    records = fit.records
    assert len(records) == len(rows)
    columns = {"type1": records.type1, "type2": records.type2,
        "exact_type1": records.exact_type1, "exact_type2": records.exact_type2,
    }
    for j, side in enumerate(sides):
        columns[side] = records.shifted_rectangles[:, j]
        columns[f"input_{side}"] = records.rectangles[:, j]
        columns[f"error2_{j + 1}"] = records.error2[:, j]
        columns[f"cut_area_{j + 1}"] = records.cut_area[:, j]
    for name, values in columns.items():
        assert [bits(v) for v in values] == [bits(row[name]) for row in rows], name
    # Record 1 is the starting rectangle: no edge moved.
    assert [row["edge"] for row in rows] == ["0"] + [str(e) for e in fit.edges]


@pytest.mark.parametrize("a, b, n, step, threshold", ELLIPSES.values(), ids=ELLIPSES.keys())
def test_ellipse_mode_agrees(tmp_path, a, b, n, step, threshold):
    results, rows = cli_results(tmp_path, "--ellipse", a, b, n, "--step", step,
                                "--threshold", threshold)
    fit = rectfit.fit_ellipse(float(a), float(b), float(n), float(step), float(threshold))
    assert_same_as_cli(fit, results, rows)


@pytest.mark.parametrize("path, step, threshold", FILES.values(), ids=FILES.keys())
def test_file_mode_agrees(tmp_path, path, step, threshold):
    contour = SOURCE / path
    results, rows = cli_results(tmp_path, "--file", str(contour), "--step", step,
                                "--threshold", threshold)
    fit = rectfit.fit(rectfit.read_contour(contour), float(step), float(threshold))
    assert_same_as_cli(fit, results, rows)


@pytest.mark.parametrize("a, b, n", [("5", "3", "10000"), ("5", "3", "10"), ("1", "1", "7"),
                                     ("2.5", "0.5", "333")])
def test_ellipse_points_are_the_saved_contour(tmp_path, a, b, n):
    saved = tmp_path / "ellipse.txt"
    done = run_cli("--ellipse", a, b, n, "--save", str(saved))
    assert done.returncode == 0, done.stderr
    points = rectfit.ellipse(float(a), float(b), float(n))
    # The file holds four decimals.
    np.testing.assert_allclose(points, np.loadtxt(saved), rtol=0, atol=0.5e-4 + 1e-12)


def test_a_shifted_contour_keeps_its_own_coordinates():
    star = rectfit.read_contour(SOURCE / "docs/contours/star.txt") - (5.0, 4.0)
    fit = rectfit.fit(star, 0.1, 0.1)
    assert fit.shift == (star[:, 0].min(), star[:, 1].min())
    exact = rectfit.exact_errors(star, fit.rectangle)
    assert exact == pytest.approx((fit.exact_type1, fit.exact_type2), rel=1e-12)
