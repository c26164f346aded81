"""The warnings of a run, as rectfit-cli gives them, through Fit.warnings and warnings.warn; and
the run from the axes, which does not depend on where the contour lies."""

import json
import pickle
import warnings

import numpy as np
import pytest

import rectfit
from conftest import SOURCE, run_cli

STAR = SOURCE / "docs/contours/star.txt"
BOWTIE = SOURCE / "docs/contours/bowtie.txt"


def star(offset=0.0):
    return rectfit.read_contour(STAR) + offset


def write(tmp_path, points):
    path = tmp_path / "contour.txt"
    path.write_text("".join(f"{x:.4f} {y:.4f}\n" for x, y in points))
    return str(path)


# name: (the module's run, rectfit-cli's arguments for a file of the same points or None, codes)
CASES = {
    "default ellipse": (lambda: rectfit.fit_ellipse(5, 3, 10000, 0.25, 0.1), lambda p: [], []),
    "star moved by +1000": (
        lambda: rectfit.fit(star(1000), 0.1, 0.1),
        lambda p: ["--file", write(p, star(1000)), "--step", "0.1", "--threshold", "0.1"],
        ["threshold-not-met", "estimate-differs", "estimate-differs", "estimate-out-of-range",
         "away-from-axes"]),
    "a collapse": (
        lambda: rectfit.fit_ellipse(5, 3, 100, 3, 0.1),
        lambda p: ["--ellipse", "5", "3", "100", "--step", "3"],
        ["estimate-out-of-range", "collapsed"]),
    "star without its closing point, from the axes": (
        lambda: rectfit.fit(star()[:-1], 0.1, 0.1, shift_to_axes=True),
        lambda p: ["--file", write(p, star()[:-1]), "--step", "0.1", "--threshold", "0.1",
                   "--shift-to-axes"],
        ["estimate-differs", "estimate-out-of-range", "collapsed", "not-closed"]),
    "self-crossing bow tie": (
        lambda: rectfit.fit(rectfit.read_contour(BOWTIE), 0.25, 0.12),
        lambda p: ["--file", str(BOWTIE), "--step", "0.25", "--threshold", "0.12"],
        ["estimate-out-of-range", "collapsed", "not-simple"]),
}


@pytest.mark.parametrize("name", CASES)
def test_the_same_warnings_as_rectfit_cli_each_issued_once(name, tmp_path):
    run, arguments, codes = CASES[name]
    with warnings.catch_warnings(record=True) as issued:
        warnings.simplefilter("always")
        fit = run()
    assert [w.code for w in fit.warnings] == codes
    assert all(isinstance(w, rectfit.RunWarning) and w == (w.code, w.message)
               for w in fit.warnings)
    done = run_cli("--json", *arguments(tmp_path))
    assert done.returncode == 0, done.stderr
    cli = json.loads(done.stdout)["warnings"]
    assert [(w["code"], w["message"]) for w in cli] == list(fit.warnings)
    assert [(w.category, str(w.message)) for w in issued] == [
        (rectfit.FitWarning, f"{w.code}: {w.message}") for w in fit.warnings]
    # They point at the caller's line, as a warning of a Python function does.
    assert all(w.filename == __file__ for w in issued)


def test_scripts_filter_them_or_make_them_errors():
    assert issubclass(rectfit.FitWarning, UserWarning)
    with warnings.catch_warnings():
        warnings.simplefilter("error", rectfit.FitWarning)
        with pytest.raises(rectfit.FitWarning, match="^estimate-out-of-range: "):
            rectfit.fit_ellipse(5, 3, 100, 3, 0.1)
        # The default ellipse warns of nothing, so nothing is raised.
        assert rectfit.fit_ellipse(5, 3, 10000, 0.25, 0.1).warnings == ()
    with warnings.catch_warnings(record=True) as issued:
        warnings.simplefilter("always")
        warnings.filterwarnings("ignore", category=rectfit.FitWarning)
        fit = rectfit.fit_ellipse(5, 3, 100, 3, 0.1)
    assert issued == [] and len(fit.warnings) == 2


@pytest.mark.parametrize("offset", [1000.0, -1000.0, 100000.0, -100000.0])
def test_a_run_from_the_axes_does_not_depend_on_where_the_contour_lies(offset):
    agreement = 1e-6  # the rounding of coordinates up to 1e5 and of the sums over them
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", rectfit.FitWarning)
        original = rectfit.fit(star(), 0.1, 0.1, shift_to_axes=True)
        moved = rectfit.fit(star(offset), 0.1, 0.1, shift_to_axes=True)
    assert moved.moves == original.moves
    for figure in ("type1", "type2", "exact_type1", "exact_type2"):
        assert getattr(moved, figure) == pytest.approx(getattr(original, figure), abs=agreement)
    assert np.allclose(np.array(moved.rectangle) - offset, original.rectangle, rtol=0,
                       atol=agreement)
    assert [w.code for w in moved.warnings] == [w.code for w in original.warnings]
    assert "away-from-axes" not in [w.code for w in moved.warnings]


# Each public way to a run, on the star moved by +1000 (which warns), as a caller writes it.
CALLERS = {
    "fit_file": lambda path: rectfit.fit_file(path, 0.1, 0.1),
    "fit_many": lambda path: rectfit.fit_many([rectfit.read_contour(path)], 0.1, 0.1)[0],
    "optimum of points": lambda path: rectfit.optimum(rectfit.read_contour(path)),
    # fit takes a C-order float64 array as it is, and converts anything else first.
    "fit of an array": lambda path: rectfit.fit(rectfit.read_contour(path), 0.1, 0.1),
    "fit of a list": lambda path: rectfit.fit(rectfit.read_contour(path).tolist(), 0.1, 0.1),
    "fit, closed": lambda path: rectfit.fit(rectfit.read_contour(path), 0.1, 0.1, close=True),
}


@pytest.mark.parametrize("call", CALLERS.values(), ids=CALLERS.keys())
def test_every_way_to_a_run_warns_at_the_callers_line(call, tmp_path):
    path = write(tmp_path, star(1000))
    with warnings.catch_warnings(record=True) as issued:
        warnings.simplefilter("always")
        result = call(path)
    assert issued and all(w.category is rectfit.FitWarning for w in issued)
    assert {(w.filename, w.lineno) for w in issued} == {(__file__, call.__code__.co_firstlineno)}
    if isinstance(result, rectfit.Fit):
        assert [str(w.message) for w in issued] == [f"{c}: {m}" for c, m in result.warnings]


def test_the_warnings_travel_with_a_pickled_run_and_decide_equality():
    with warnings.catch_warnings(record=True) as issued:
        warnings.simplefilter("always")
        far = rectfit.fit(star(1000), 0.1, 0.1)
        copied = pickle.loads(pickle.dumps(far))
    # Loading a run issues nothing again.
    assert len(issued) == len(far.warnings) == 5
    assert copied.warnings == far.warnings and copied == far
    assert far._native.warned and copied._native.warned
    assert not rectfit.fit_ellipse()._native.warned
    assert copied.to_dict()["warnings"] == far.to_dict()["warnings"]


# Filters as scripts set them. Where every FitWarning is dropped a run writes no texts; wherever
# one could get through, fit and fit_many issue what warnings.warn lets through of the same texts.
FILTERS = {
    "everything ignored": lambda: warnings.simplefilter("ignore"),
    "FitWarning ignored": lambda: warnings.filterwarnings("ignore", category=rectfit.FitWarning),
    "one message ignored": lambda: warnings.filterwarnings("ignore", message="away-from-axes"),
    "ignored in another module": lambda: warnings.filterwarnings("ignore", module="elsewhere"),
    "ignored at another line": lambda: warnings.filterwarnings(
        "ignore", category=rectfit.FitWarning, lineno=1),
    "another category ignored first": lambda: warnings.filterwarnings(
        "ignore", category=DeprecationWarning),
    "made errors": lambda: warnings.simplefilter("error", rectfit.FitWarning),
    "the default action": warnings.resetwarnings,
    "ignored by default": lambda: (warnings.resetwarnings(),
                                   setattr(warnings, "defaultaction", "ignore")),
}


@pytest.mark.parametrize("setup", FILTERS.values(), ids=FILTERS.keys())
def test_the_filters_decide_what_fit_and_fit_many_issue(setup, monkeypatch):
    monkeypatch.setattr(warnings, "defaultaction", warnings.defaultaction)
    contours = [star(1000), star(1000)[::-1]]

    def texts_of(contour):
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            return [f"{code}: {message}" for code, message in
                    rectfit.fit(contour, 0.1, 0.1).warnings]

    def issued(call):
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            setup()
            try:
                call()
            except rectfit.FitWarning as raised:
                caught.append(("raised", str(raised)))
        return [w if isinstance(w, tuple) else (w.category, str(w.message)) for w in caught]

    def warn_each(texts):
        for text in texts:
            warnings.warn(text, rectfit.FitWarning)

    one, both = texts_of(contours[0]), texts_of(contours[0]) + texts_of(contours[1])
    assert len(one) == 5
    assert issued(lambda: rectfit.fit(contours[0], 0.1, 0.1)) == issued(lambda: warn_each(one))
    assert (issued(lambda: rectfit.fit_many(contours, 0.1, 0.1))
            == issued(lambda: warn_each(both)))
