"""The system's faults reach Python as exceptions with the system's messages, as rectfit-cli
prints them; bad inputs give clear errors."""

import errno
import pathlib
import re

import numpy as np
import pytest

import rectfit
from conftest import SOURCE, run_cli

DATA = SOURCE / "tests" / "data"


def cli_failure(*arguments):
    """rectfit-cli's error line "rectfit-cli: [FILE[:LINE]: ]MESSAGE" as (message, line)."""
    done = run_cli(*arguments)
    assert done.returncode == 1
    where, _, message = done.stderr.strip().rpartition(": ")
    line = re.search(r":(\d+)$", where)
    return message, int(line.group(1)) if line else None


def cli_error(*arguments):
    return cli_failure(*arguments)[0]


def fit_file(path, step="0.1", threshold="0.1"):
    return rectfit.fit(rectfit.read_contour(path), float(step), float(threshold))


# (rectfit-cli's arguments, the same in Python, the exception expected).
FAULTS = {
    "ellipse without points per side": (
        ["--ellipse", "5", "3", "0"], lambda: rectfit.fit_ellipse(5, 3, 0, 0.25, 0.1),
        ZeroDivisionError),
    "ellipse of no width": (
        ["--ellipse", "0", "3", "10"], lambda: rectfit.fit_ellipse(0, 3, 10, 0.25, 0.1),
        FloatingPointError),
    "ellipse of too many points": (
        ["--ellipse", "5", "3", "60000"], lambda: rectfit.fit_ellipse(5, 3, 60000, 0.25, 0.1),
        ValueError),
    "too many moves": (
        ["--ellipse", "5", "3", "10", "--step", "0", "--threshold", "0"],
        lambda: rectfit.fit_ellipse(5, 3, 10, 0, 0), ValueError),
    "one point": (["--file", str(DATA / "y_next_line.txt")],
                  lambda: fit_file(DATA / "y_next_line.txt"), FloatingPointError),
    "overflowing area": (["--file", str(DATA / "overflow.txt")],
                         lambda: fit_file(DATA / "overflow.txt"), FloatingPointError),
    "bad number": (["--file", str(DATA / "bad_third_line.txt")],
                   lambda: rectfit.read_contour(DATA / "bad_third_line.txt"), ValueError),
    "decimal comma": (["--file", str(DATA / "decimal_comma.txt")],
                      lambda: rectfit.read_contour(DATA / "decimal_comma.txt"), ValueError),
    "huge coordinates in an array": (
        ["--file", str(DATA / "overflow.txt")],
        lambda: rectfit.fit(rectfit.read_contour(DATA / "overflow.txt"), 0.1, 0.1),
        FloatingPointError),
}


@pytest.mark.parametrize("arguments, call, error", FAULTS.values(), ids=FAULTS.keys())
def test_faults_carry_the_systems_message(arguments, call, error):
    with pytest.raises(error) as raised:
        call()
    assert str(raised.value) == cli_error(*arguments)


def too_many_points(tmp_path):
    path = tmp_path / "big.txt"
    path.write_text("1 1\n" * (rectfit.MAX_POINTS + 1))
    return path


# (how the path is made in tmp_path, errno, the subclass Python picks from it).
FILE_FAULTS = {
    "missing file": (lambda t: t / "missing.txt", errno.ENOENT, FileNotFoundError),
    "missing folder": (lambda t: t / "no" / "such.txt", errno.ENOENT, FileNotFoundError),
    "a folder": (lambda t: t, errno.EISDIR, IsADirectoryError),
}


@pytest.mark.parametrize("make_path, code, error", FILE_FAULTS.values(), ids=FILE_FAULTS.keys())
def test_file_faults_are_os_errors(tmp_path, make_path, code, error):
    path = make_path(tmp_path)
    with pytest.raises(error) as raised:
        rectfit.read_contour(path)
    assert raised.value.errno == code
    assert raised.value.filename == str(path)
    assert raised.value.strerror == cli_error("--file", str(path))


def bad_number(tmp_path):
    path = tmp_path / "bad.txt"
    path.write_text("1 2\n3 4\n5 x\n")
    return path


def number_beyond_doubles(tmp_path):
    path = tmp_path / "huge.txt"
    path.write_text("1 2\n\n3 1e400\n")
    return path


# (how the file is made in tmp_path, the exception expected).
TEXT_FAULTS = {
    "beyond the capacity": (too_many_points, ValueError),
    "bad number": (bad_number, ValueError),
    "number beyond the doubles": (number_beyond_doubles, FloatingPointError),
}


@pytest.mark.parametrize("make_file, error", TEXT_FAULTS.values(), ids=TEXT_FAULTS.keys())
def test_faults_in_a_files_text_name_the_file_and_line(tmp_path, make_file, error):
    path = make_file(tmp_path)
    with pytest.raises(error) as raised:
        rectfit.read_contour(path)
    message, line = cli_failure("--file", str(path))
    assert (str(raised.value), raised.value.filename, raised.value.lineno) == (
        message, str(path), line)


SQUARE = [[0, 0], [1, 0], [1, 1], [0, 1]]

# (call, exception, part of its message).
BAD_INPUTS = {
    "NaN": (lambda: rectfit.fit([[0, 0], [np.nan, 1], [1, 1]], 0.1, 0.1), ValueError, "row 1"),
    "infinity": (lambda: rectfit.fit([[0, 0], [1, 0], [1, np.inf]], 0.1, 0.1), ValueError,
                 "finite"),
    "-infinity in exact_errors": (
        lambda: rectfit.exact_errors([[-np.inf, 0], [1, 0], [1, 1]], rectfit.Rectangle(0, 1, 0, 1)),
        ValueError, "finite"),
    "three columns": (lambda: rectfit.fit(np.zeros((5, 3)), 0.1, 0.1), ValueError, "(N, 2)"),
    "one column": (lambda: rectfit.fit(np.zeros(10), 0.1, 0.1), ValueError, "(N, 2)"),
    "three axes": (lambda: rectfit.fit(np.zeros((4, 2, 1)), 0.1, 0.1), ValueError, "(N, 2)"),
    "a number": (lambda: rectfit.fit(3.0, 0.1, 0.1), ValueError, "(N, 2)"),
    "ragged rows": (lambda: rectfit.fit([[0, 0], [1]], 0.1, 0.1), ValueError, ""),
    "no points": (lambda: rectfit.fit(np.zeros((0, 2)), 0.1, 0.1), ValueError, "at least one"),
    "empty list": (lambda: rectfit.fit([], 0.1, 0.1), ValueError, "(N, 2)"),
    "too many points": (lambda: rectfit.fit(np.zeros((rectfit.MAX_POINTS + 1, 2)), 0.1, 0.1),
                        ValueError, "Too many contour points (more than 100000)."),
    "too many points for exact_errors": (
        lambda: rectfit.exact_errors(np.zeros((rectfit.MAX_POINTS + 1, 2)),
                                     rectfit.Rectangle(0, 1, 0, 1)),
        ValueError, "Too many contour points"),
    "complex": (lambda: rectfit.fit(np.array(SQUARE) * 1j, 0.1, 0.1), TypeError, "complex"),
    "texts": (lambda: rectfit.fit([["0", "0"], ["1", "1"]], 0.1, 0.1), TypeError, "dtype"),
    "booleans": (lambda: rectfit.fit(np.ones((3, 2), bool), 0.1, 0.1), TypeError, "bool"),
    "None among the points": (lambda: rectfit.fit([[0, 0], [None, 1]], 0.1, 0.1), ValueError,
                              "finite"),
    "an empty contour file": (lambda: fit_file(DATA / "empty.txt"), ValueError, "at least one"),
    "NaN step": (lambda: rectfit.fit(SQUARE, np.nan, 0.1), ValueError, "step"),
    "infinite threshold": (lambda: rectfit.fit(SQUARE, 0.1, np.inf), ValueError, "threshold"),
    "NaN semi-axis": (lambda: rectfit.fit_ellipse(np.nan, 3, 10, 0.1, 0.1), ValueError, "a "),
    "infinite point parameter": (lambda: rectfit.ellipse(5, 3, np.inf), ValueError, "n "),
    "rectangle of three": (lambda: rectfit.exact_errors(SQUARE, (0, 1, 0)), ValueError,
                           "rectangle"),
    "NaN rectangle": (lambda: rectfit.exact_errors(SQUARE, rectfit.Rectangle(0, np.nan, 0, 1)),
                      ValueError, "xmax must be a finite number"),
    "rectangle not a sequence": (lambda: rectfit.exact_errors(SQUARE, 4.0), ValueError,
                                 "rectangle"),
    "a point parameter not whole": (lambda: rectfit.fit_ellipse(5, 3, 2.5, 0.25, 0.1), ValueError,
                                    "n must be a whole number, not 2.5"),
    "a point parameter not whole for ellipse": (lambda: rectfit.ellipse(5, 3, 10.01), ValueError,
                                                "n must be a whole number"),
    "True as the point parameter": (lambda: rectfit.fit_ellipse(5, 3, True, 0.25, 0.1),
                                    TypeError, "True"),
    "True as a step": (lambda: rectfit.fit(SQUARE, True, 0.1), TypeError, "True"),
    "NumPy's True as a semi-axis": (lambda: rectfit.ellipse(np.True_, 3, 10), TypeError, "True"),
    # Four bare numbers are refused whatever they hold, so True goes in a Rectangle.
    "True in a rectangle": (lambda: rectfit.exact_errors(SQUARE, rectfit.Rectangle(0, True, 0, 1)),
                            TypeError, "xmax must be a number, not True"),
    "False as the optimum's step": (
        lambda: rectfit.optimum(rectfit.fit_ellipse(5, 3, 10, 0.25, 0.1), False), TypeError,
        "False"),
    "True as the optimum's threads": (
        lambda: rectfit.fit_ellipse(5, 3, 10, 0.25, 0.1).optimum(threads=True), TypeError,
        "threads must be a whole number, not True"),
    "threads not whole": (lambda: rectfit.optimum(rectfit.fit_ellipse(5, 3, 10), threads=2.5),
                          TypeError, "threads must be a whole number, not 2.5"),
    "no threads for fit_many": (lambda: rectfit.fit_many([SQUARE], optimum=True, threads=0),
                                ValueError, "threads must be at least 1, not 0"),
    "True as a GeoJSON feature": (lambda: rectfit.read_contour(DATA / "empty.txt", feature=True),
                                  TypeError, "feature must be a whole number, not True"),
    "a negative MultiPolygon part": (lambda: rectfit.read_contour(DATA / "empty.txt", part=-1),
                                     ValueError, "part must be 0 or more, not -1"),
}


@pytest.mark.parametrize("call, error, message", BAD_INPUTS.values(), ids=BAD_INPUTS.keys())
def test_bad_inputs_give_clear_errors(call, error, message):
    with pytest.raises(error) as raised:
        call()
    assert message in str(raised.value)


def test_whole_numbers_of_any_type_are_point_parameters():
    expected = rectfit.fit_ellipse(5, 3, 100, 0.25, 0.1).edges.tolist()
    for n in (100.0, np.int64(100), np.float32(100)):
        assert rectfit.fit_ellipse(5, 3, n, 0.25, 0.1).edges.tolist() == expected, repr(n)
        assert rectfit.ellipse(5, 3, n).tolist() == rectfit.ellipse(5, 3, 100).tolist(), repr(n)


# Paths that Python's own open() refuses: the name would end at the NUL.
PATHS_WITH_NUL = {
    "text": "a\0/etc/passwd",
    "bytes": b"a\0/etc/passwd",
    "a path object": pathlib.PurePosixPath("a\0/etc/passwd"),
}


@pytest.mark.parametrize("path", PATHS_WITH_NUL.values(), ids=PATHS_WITH_NUL.keys())
def test_a_path_with_a_nul_is_refused_as_open_refuses_it(tmp_path, monkeypatch, path):
    monkeypatch.chdir(tmp_path)
    (tmp_path / "a").write_text("0 0\n1 0\n1 1\n")
    with pytest.raises(ValueError) as expected:
        open(path, encoding="ascii")
    with pytest.raises(ValueError) as raised:
        rectfit.read_contour(path)
    assert str(raised.value) == str(expected.value)
