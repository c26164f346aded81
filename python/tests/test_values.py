"""What the module hands back are values: they pickle, copy, compare and hash; a Fit is
rectfit-cli's JSON, its records rectfit-cli's table; a run draws as the picture does."""

import copy
import json
import os
import pickle
import subprocess
import sys
import textwrap

import numpy as np
import pytest

import rectfit
from conftest import SOURCE, bits, run_cli

STAR = SOURCE / "docs" / "contours" / "star.txt"


def runs():
    """Runs of each kind: ellipse, file, far-off points, no simple polygon, no moves."""
    return {
        "ellipse": rectfit.fit_ellipse(5, 3, 1000, 0.1, 0.05),
        "file": rectfit.fit_file(STAR, 0.1, 0.1),
        "shifted points": rectfit.fit(rectfit.read_contour(STAR) - 20.0, 0.1, 0.1),
        "bow-tie": rectfit.fit_file(SOURCE / "docs" / "contours" / "bowtie.txt", 0.5, 0.1),
        "square": rectfit.fit([[0, 0], [1, 0], [1, 1], [0, 1], [0, 0]]),
    }


def all_figures(fit):
    """Everything a Fit shows, as exact bits."""
    records = fit.records
    arrays = [fit.edges, records.rectangles, records.shifted_rectangles, records.type1,
              records.type2, records.exact_type1, records.exact_type2, records.error2,
              records.cut_area]
    return (repr(fit), [bits(v) for v in fit.rectangle + fit.shifted_rectangle + fit.shift],
            [a.tobytes() for a in arrays], fit.to_dict(), fit.optimum(), fit.warnings)


@pytest.mark.parametrize("name", runs().keys())
def test_a_fit_pickles_copies_compares_and_hashes(name):
    fit = runs()[name]
    before = all_figures(fit)
    for other in (pickle.loads(pickle.dumps(fit)), copy.copy(fit), copy.deepcopy(fit)):
        assert other == fit and hash(other) == hash(fit)
        assert all_figures(other) == before
    # A run of the same inputs is equal; of another step, not.
    again = runs()[name]
    assert again == fit and hash(again) == hash(fit) and len({fit, again}) == 1
    assert fit != rectfit.fit_ellipse(5, 3, 1000, 0.2, 0.05)
    with pytest.raises(AttributeError):
        fit.moves = 3


def test_the_parts_pickle_compare_and_hash():
    fit = rectfit.fit_ellipse(5, 3, 1000, 0.1, 0.05)
    parts = [fit.rectangle, fit.optimum(), fit.optimum().moves, fit.records, fit.records[3:9:2],
             fit.records[-1]]
    for part in parts:
        for other in (pickle.loads(pickle.dumps(part)), copy.copy(part), copy.deepcopy(part)):
            assert other == part and hash(other) == hash(part)
    assert fit.records[1:3] != fit.records[1:4]
    # The exact figures already worked out travel with the run, so the copy need not redo them.
    fit.records.exact_type1
    saved = pickle.dumps(fit)
    assert len(saved) > len(pickle.dumps(rectfit.fit_ellipse(5, 3, 1000, 0.1, 0.05)))
    assert pickle.loads(saved).records.exact_type2.tobytes() == fit.records.exact_type2.tobytes()


def test_bytes_that_are_no_saved_run_are_refused():
    good = pickle.dumps(rectfit.fit_ellipse(5, 3, 10))
    fit = pickle.loads(good)
    saved = fit.__reduce__()[1][0]
    for broken in (b"", saved[:-1], saved + b"\0", b"rectfit" + saved[7:]):
        with pytest.raises(ValueError, match="not the bytes of a saved rectfit run"):
            rectfit._rectfit.load_fit(broken)


# (rectfit-cli's arguments, the same run in Python).
SAME_RUNS = {
    "the defaults": ([], lambda: rectfit.fit_ellipse()),
    "ellipse": (["--ellipse", "5", "3", "1000", "--step", "0.1", "--threshold", "0.05"],
                lambda: rectfit.fit_ellipse(5, 3, 1000, 0.1, 0.05)),
    "file": (["--file", str(STAR), "--step", "0.1", "--threshold", "0.1"],
             lambda: rectfit.fit_file(STAR, 0.1, 0.1)),
    "file with the default step and threshold": (["--file", str(STAR)],
                                                 lambda: rectfit.fit_file(STAR)),
    "bow-tie: no exact figures": (
        ["--file", str(SOURCE / "docs/contours/bowtie.txt"), "--step", "0.5"],
        lambda: rectfit.fit_file(SOURCE / "docs/contours/bowtie.txt", 0.5)),
    "shifted onto the axes": (
        ["--file", str(SOURCE / "tests/data/shifted_square.txt"), "--step", "0.25",
         "--threshold", "0.05"],
        lambda: rectfit.fit_file(SOURCE / "tests/data/shifted_square.txt", 0.25, 0.05)),
    "from the axes, with warnings": (
        ["--file", str(STAR), "--step", "0.1", "--threshold", "0.1", "--shift-to-axes"],
        lambda: rectfit.fit_file(STAR, 0.1, 0.1, shift_to_axes=True)),
}


def exact(value):
    """JSON-like data with every number as its float's exact bits."""
    if isinstance(value, dict):
        return {k: exact(v) for k, v in value.items()}
    if isinstance(value, list):
        return [exact(v) for v in value]
    if isinstance(value, (int, float)) and not isinstance(value, bool):
        return float(value).hex()
    return value


@pytest.mark.parametrize("arguments, run", SAME_RUNS.values(), ids=SAME_RUNS.keys())
def test_to_dict_is_rectfit_clis_json(arguments, run):
    done = run_cli("--json", *arguments)
    assert done.returncode == 0, done.stderr
    printed = json.loads(done.stdout)
    mine = run().to_dict()
    # The same members in the same order, and the same values: numbers bit for bit ("-0" stays
    # a negative zero), counts as ints.
    assert list(mine) == list(printed)
    assert exact(mine) == exact(json.loads(done.stdout, parse_int=float))
    assert all(isinstance(v, int) for v in [mine["points"], mine["moves"], *mine["edges"]])


def test_a_name_that_is_no_utf8_is_written_as_rectfit_cli_writes_it(tmp_path):
    name = os.fsdecode(os.fsencode(str(tmp_path)) + b"/caf\xe9 \xe2\x82.txt")
    with open(name, "w") as contour:
        contour.write(STAR.read_text())
    done = run_cli("--json", "--file", name)
    assert done.returncode == 0, done.stderr
    written = json.loads(done.stdout)["inputs"]["file"]
    assert isinstance(written, dict) and "\ufffd" in written["text"]
    assert rectfit.fit_file(name).to_dict()["inputs"]["file"] == written
    assert rectfit.fit_file(name).inputs["file"] == name


def test_points_given_in_python_say_so():
    inputs = rectfit.fit(rectfit.read_contour(STAR), 0.1, 0.1).to_dict()["inputs"]
    assert inputs == {"source": "points", "step": 0.1, "step_text": "0.1", "threshold": 0.1,
                      "threshold_text": "0.1", "locale": "C"}


def test_records_index_slice_and_read_as_rectfit_clis_table(tmp_path):
    pandas = pytest.importorskip("pandas")
    table = tmp_path / "records.csv"
    done = run_cli("--file", str(STAR), "--step", "0.1", "--threshold", "0.1",
                   "--records", str(table))
    assert done.returncode == 0, done.stderr
    records = rectfit.fit_file(STAR, 0.1, 0.1).records
    printed = pandas.read_csv(table, float_precision="round_trip")
    pandas.testing.assert_frame_equal(records.to_pandas(), printed, check_exact=True)
    # Indexing and slicing by record, as a list is.
    rows = list(range(len(records)))
    for index in (0, 1, -1, len(records) // 2):
        record = records[index]
        row = printed.iloc[index]
        assert record.number == row["record"] == rows[index] + 1
        assert record.edge == row["edge"]
        assert record.rectangle == tuple(row[f"input_{s}"] for s in ("xmin", "xmax", "ymin", "ymax"))
        assert record.shifted_rectangle == tuple(row[s] for s in ("xmin", "xmax", "ymin", "ymax"))
        assert record.error2 == tuple(row[f"error2_{j}"] for j in range(1, 5))
    for part in (slice(2, 7), slice(None, None, -3), slice(-4, None), slice(5, 2), slice(6, 0, -2)):
        chosen = records[part]
        assert len(chosen) == len(rows[part])
        assert chosen.numbers.tolist() == [r + 1 for r in rows[part]]
        assert [r.number for r in chosen] == [r + 1 for r in rows[part]]
        assert chosen.type1.tobytes() == records.type1[part].tobytes()
        pandas.testing.assert_frame_equal(
            chosen.to_pandas(), printed.iloc[part].reset_index(drop=True), check_exact=True)
    assert records[5:][1:3] == records[6:8]
    with pytest.raises(IndexError):
        records[len(records)]
    # A record without an exact figure says None, as the Fit does.
    bowtie = rectfit.fit_file(SOURCE / "docs/contours/bowtie.txt", 0.5).records[0]
    assert bowtie.exact_type1 is None and bowtie.exact_type2 is None


def test_plot_draws_the_picture_without_a_display(tmp_path):
    matplotlib = pytest.importorskip("matplotlib")
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    fit = rectfit.fit_file(STAR, 0.1, 0.1)
    best = fit.optimum()
    figure, ax = plt.subplots()
    assert fit.plot(ax, optimum=best) is ax
    lines = {line.get_label(): line for line in ax.lines}
    assert list(lines) == ["contour", "start", "final", "best"]
    colors = [matplotlib.colors.to_hex(line.get_color()) for line in lines.values()]
    assert colors == ["#000000", "#000000", "#ff0000", "#008000"]
    # The contour closes back to its first point, as the picture draws it; the rectangles are
    # those of the run.
    contour = lines["contour"].get_xydata()
    assert np.array_equal(contour[0], contour[-1])
    assert np.array_equal(contour[:-1], rectfit.read_contour(STAR))
    for label, rectangle in (("start", fit.start_rectangle), ("final", fit.rectangle),
                             ("best", best.rectangle)):
        xy = lines[label].get_xydata()
        assert (xy[:, 0].min(), xy[:, 0].max(), xy[:, 1].min(), xy[:, 1].max()) == rectangle
    figure.savefig(tmp_path / "run.png")
    assert (tmp_path / "run.png").stat().st_size > 0
    # Without axes given, the current ones.
    plt.figure()
    assert fit.plot() is plt.gca()


@pytest.mark.parametrize("missing, call, debian", [
    ("pandas", "rectfit.fit_ellipse().records.to_pandas()", "python3-pandas"),
    ("matplotlib", "rectfit.fit_ellipse().plot()", "python3-matplotlib"),
    ("shapely", "rectfit.fit_ellipse().rectangle.to_shapely()", "python3-shapely"),
])
def test_an_optional_package_missing_is_named(missing, call, debian):
    script = textwrap.dedent(f"""
        import sys
        sys.modules[{missing!r}] = None  # as if it were not installed
        import rectfit
        try:
            {call}
        except ImportError as error:
            print(error)
    """)
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                          env=os.environ, check=True)
    assert f"sudo apt install {debian}" in done.stdout, done.stderr


def test_the_defaults_are_rectfit_clis():
    points = rectfit.read_contour(STAR)
    assert rectfit.fit(points) == rectfit.fit(points, 0.25, 0.1)
    assert rectfit.fit_ellipse() == rectfit.fit_ellipse(5, 3, 10000, 0.25, 0.1)
    assert np.array_equal(rectfit.ellipse(), rectfit.ellipse(5, 3, 10000))
    assert rectfit.fit_file(STAR) == rectfit.fit_file(STAR, 0.25, 0.1)
