"""rectfit: approximates a closed plane contour by an axis-parallel rectangle.

The runs of rectfit-cli, figure for figure and bit for bit: :func:`fit` on points (NumPy arrays,
Shapely polygons and rings, GeoJSON-like objects, OpenCV contours), :func:`fit_file` on a contour
file, :func:`fit_ellipse` on the sampled ellipse, :func:`fit_many` on many contours over threads
or a Dask cluster; :func:`exact_errors` and :func:`optimum` beside them. Every call runs on a
state of its own without holding the interpreter (but for contours of a few points, whose run
is over as soon), so threads run side by side.

Examples
--------
>>> import rectfit
>>> fit = rectfit.fit_ellipse()
>>> fit.moves, fit.rectangle.bounds
(8, (-4.25, -2.75, 4.25, 2.75))
"""

# The functions here check and convert what they are given and hand it to the compiled module
# _rectfit parameter by parameter (no **kwargs), so that a parameter the module gains is added
# to the function's signature, its docstring and __init__.pyi in one place. The runs' warnings
# are issued here, not in the compiled module, so that warnings.warn names the caller's line.

import os
import warnings

import numpy as _numpy

from . import _rectfit
from ._values import (BestRectangle, Fit, FitWarning, Moves, Optimum, Orientation, Record, Records, Rectangle,
                      RunWarning, _count, _fit_warnings_ignored, _thread_count)
from ._shapes import _is_one_ring, _parts_of, _points_of, _rectangle_of
from ._many import fit_many
from ._layers import fit_layer

__all__ = ["__version__", "MAX_POINTS", "Rectangle", "Moves", "Record", "Records", "Fit",
           "Optimum", "RunWarning", "FitWarning", "ellipse", "read_contour", "fit", "fit_file",
           "fit_ellipse", "fit_many", "exact_errors", "optimum", "Orientation", "BestRectangle",
           "best_rectangle", "best_orientation", "fit_layer"]

__version__ = _rectfit.__version__

_fit_array = _rectfit.fit_array

MAX_POINTS = _rectfit.MAX_POINTS
"""The most points a contour may have (100000), as in a contour file."""

# rectfit-cli's defaults.
DEFAULT_A, DEFAULT_B, DEFAULT_N = 5, 3, 10000
DEFAULT_STEP, DEFAULT_THRESHOLD = 0.25, 0.1


# The source of a run on points; _run_inputs copies it.
_POINTS_SOURCE = {"source": "points"}


def _run_inputs(source, step, threshold):
    """What a run ran on, as rectfit-cli's JSON member inputs: the numbers, and their shortest
    texts as the ones given. Made when first asked for (a Fit takes the maker), since for a
    small contour the texts would cost as much as the run."""
    step, threshold = float(step), float(threshold)
    return lambda: {**source, "step": step, "step_text": _rectfit.number_text(step),
                    "threshold": threshold, "threshold_text": _rectfit.number_text(threshold),
                    "locale": "C"}


def _issue_warnings(run, stacklevel):
    """Issues each of the run's warnings once as a FitWarning, at the line `stacklevel` frames
    above the function that calls this (1: that function's caller); returns the run."""
    if not run._native.warned or _fit_warnings_ignored():
        return run
    for warning in run.warnings:
        warnings.warn(f"{warning.code}: {warning.message}", FitWarning, stacklevel=stacklevel + 2)
    return run


def _angle_of(angle):
    """The angle as the compiled module takes it: a real number of degrees (a text that reads
    as one is not)."""
    if (isinstance(angle, (bool, _numpy.bool_, str, bytes))
            or not hasattr(type(angle), "__float__")):
        raise TypeError(f"angle must be a number, not {angle!r}")
    # A whole number of turns is the run without one, bit for bit.
    return _rectfit.frame_angle(float(angle))


def _step_of(points_or_parts, step, lines):
    """The step: `step`, or with `lines` the longer side of the shape's bounding box / lines."""
    if lines is None:
        return step
    if isinstance(lines, bool):
        raise TypeError(f"lines must be a number, not {lines!r}")
    return _rectfit.step_of_lines(points_or_parts, float(lines))


def _run_points(points, step, threshold, close, shift_to_axes, angle=0.0, part=None,
                lines=None, densify=False):
    """The run of fit, its warnings not yet issued. A polygon with holes or a multi-polygon
    runs on one ring and is measured whole."""
    angle = _angle_of(angle)
    parts = _parts_of(points)
    if parts is not None and (not _is_one_ring(parts) or part is not None):
        step = _step_of(parts, step, lines)
        return Fit(_rectfit.fit_shape(parts, step, threshold, shift_to_axes, angle,
                                      _index(part, "part"), bool(densify)),
                   _run_inputs(_POINTS_SOURCE, step, threshold), angle)
    # A polygon of one ring (a one-part MultiPolygon too) runs as its ring's points.
    converted = _points_of(parts[0][0] if parts is not None else points, close)
    step = _step_of([[converted]], step, lines)
    return Fit(_rectfit.fit(converted, step, threshold, shift_to_axes, angle, bool(densify)),
               _run_inputs(_POINTS_SOURCE, step, threshold), angle)


def ellipse(a=DEFAULT_A, b=DEFAULT_B, n=DEFAULT_N):
    """The sampled ellipse x²/a² + y²/b² = 1, as the main window makes it.

    The upper half from x = -a rightwards, then the lower half back, with the point parameter
    n (extended-precision steps, so the points are the window's to the last bit).

    Parameters
    ----------
    a, b : float, default 5 and 3
        The semi-axes.
    n : float, default 10000
        The point parameter: points per half.

    Returns
    -------
    ndarray of float64, shape (N, 2)
        The points in order, from (-a, 0). The last repeats the first only where the
        sampling's steps land on it exactly (n = 10 does); for most n, and nearly every n from
        100 on, it ends beside it (n = 100: (-5, -9.8e-08)), and :func:`fit` warns
        ``not-closed``; pass ``close=True`` to run the closing segment.

    Raises
    ------
    ValueError
        For a number that is not finite, or too many points.
    ZeroDivisionError, FloatingPointError
        With the system's messages, as rectfit-cli gives them.

    Examples
    --------
    >>> rectfit.ellipse(5, 3, 10).shape
    (22, 2)
    """
    return _rectfit.ellipse(a, b, n)


def read_contour(path, format="auto", feature=None, part=None):
    """The points of a contour file, as they stand in it (not yet shifted onto the axes): the
    ring the greedy runs on, the exterior of a shape's largest part unless ``part`` picks one.

    Parameters
    ----------
    path : str, bytes or os.PathLike
        The contour file.
    format : {"auto", "xy", "csv", "wkt", "geojson"}, default "auto"
        The file's layout, as rectfit-cli's ``--format``: ``"xy"`` the contour file's own
        (x y pairs), ``"csv"`` (a header naming x and y or none; ``,``, ``;`` or tab),
        ``"wkt"`` (a POLYGON or MULTIPOLYGON), ``"geojson"`` (a Polygon or MultiPolygon, a
        Feature or a FeatureCollection's); ``"auto"`` by the suffix (``.csv``, ``.wkt``,
        ``.geojson`` and ``.json``), ``"xy"`` otherwise.
    feature : int, optional
        Which feature of a GeoJSON FeatureCollection, from 0 (``--feature``); the first
        Polygon or MultiPolygon when None. Refused for other formats.
    part : int, optional
        Which part of a WKT or GeoJSON shape, from 0 (``--part``); the largest by area when
        None. Refused for xy and CSV files.

    Returns
    -------
    ndarray of float64, shape (N, 2)
        The points in order; a ring keeps its closing point (its first again).

    Raises
    ------
    OSError
        For a file that cannot be read, with ``errno``, the system's message as ``strerror``
        and ``filename`` (FileNotFoundError, IsADirectoryError, ... by the errno).
    ValueError, FloatingPointError
        For a fault in the file's text (a bad number, too many points, a layout that is not
        the format's), with ``filename`` and ``lineno`` (None for a fault of no line), the line
        rectfit-cli names, and the layout expected; for an unknown format, a path with a NUL
        byte, and a negative feature or part.
    TypeError
        For a feature or part that is no whole number, or True or False.

    Examples
    --------
    >>> rectfit.read_contour(path).shape  # doctest: +SKIP
    (17, 2)
    >>> rectfit.read_contour("city.geojson", feature=2)  # doctest: +SKIP
    """
    return _rectfit.read_contour(path, format, _index(feature, "feature"), _index(part, "part"))


def _index(value, name):
    """A feature or part number as the compiled module takes it: a whole number from 0."""
    value = _count(value, name)
    if value is not None and value < 0:
        raise ValueError(f"{name} must be 0 or more, not {value}")
    return value


def fit(points, step=DEFAULT_STEP, threshold=DEFAULT_THRESHOLD, *, close=False,
        shift_to_axes=False, angle=0.0, part=None, lines=None, densify=False):
    """Approximates the closed contour through `points`, as rectfit-cli --file does a file's.

    The contour is the polyline through the points in order, as in a contour file: a closed
    shape repeats its first point at the end (Shapely's rings do). It is shifted onto the axes
    where its least x or y is negative, with the sign rule of a file contour.

    Parameters
    ----------
    points : array_like or shape
        An (N, 2) array-like of reals (any dtype that converts to float64, any strides),
        an OpenCV contour of shape (N, 1, 2), a Shapely Polygon, MultiPolygon or
        LinearRing, or a GeoJSON Polygon, MultiPolygon or Feature of one: a mapping
        (``json.load``'s, ``shapely.geometry.mapping``'s) or an object's
        ``__geo_interface__``. Holes and parts are measured whole (see `part`).
    step : float, default 0.25
        The distance an edge moves in one move.
    threshold : float, default 0.1
        The type II error at which the run stops.
    close : bool, default False
        Append the first point where the last differs from it (OpenCV's contours do not
        repeat it), so that the run takes the closing segment too.
    shift_to_axes : bool, default False
        Move the contour so that its lower-left corner is the origin before the run, as
        rectfit-cli's ``--shift-to-axes``: then the figures do not depend on where the
        contour lies (the estimates are measured from the axes). The rectangles are still
        given in the points' coordinates too (:attr:`Fit.rectangle`).
    angle : float, default 0
        Run in the frame turned by this many degrees counter-clockwise, as rectfit-cli's
        ``--angle``: the points are turned by minus the angle about the origin and then taken
        as above. The rectangles lie in that frame; their :attr:`Rectangle.corners` are in the
        points' coordinates. 0 is the run without it, bit for bit.
    part : int, optional
        For a polygon with holes or a multi-polygon: the part whose exterior the run takes
        (from 0); the largest part by area when None. The run takes one ring; its exact
        figures and :meth:`Fit.optimum` are the whole shape's, and the warning
        ``part-of-shape`` says so.
    lines : float, optional
        The step as the longer side of the shape's bounding box divided by this, in place of
        `step`: a step in the data's own units.
    densify : bool, default False
        Insert points so that no segment is longer than a quarter of the step before the run:
        the estimates count whole segments, and on a coarse outline they rarely meet the
        threshold. Off, the run is rectfit-cli's, bit for bit.

    Returns
    -------
    Fit
        Each of its :attr:`Fit.warnings` is issued once, at the caller's line, as a
        :class:`FitWarning`.

    Raises
    ------
    ValueError
        For points that are not finite, not of shape (N, 2), none or more than MAX_POINTS,
        a shape that is no valid polygon, a step or threshold that is not finite, and the
        system's number and capacity faults ("Too many moves (more than 10000).").
    TypeError
        For complex numbers, booleans, texts and shapes that are no polygon or ring.
    ZeroDivisionError, FloatingPointError
        The system's faults of the run, with its messages.

    Examples
    --------
    >>> square = [[0, 0], [2, 0], [2, 2], [0, 2], [0, 0]]
    >>> rectfit.fit(square).moves
    0
    """
    # What most calls hand in (a float64 array, the defaults but step, threshold and
    # shift_to_axes) is run and made a Fit by the compiled module at once: for a small contour
    # each step of the general way below would cost a tenth of the run.
    made = _fit_array(points, step, threshold, close, shift_to_axes, angle, part, lines, densify)
    if made is None:
        run = _run_points(points, step, threshold, close, shift_to_axes, angle, part, lines,
                          densify)
        return _issue_warnings(run, 1) if run._native.warned else run
    run, warned = made
    return _issue_warnings(run, 1) if warned else run


def fit_file(path, step=DEFAULT_STEP, threshold=DEFAULT_THRESHOLD, *, shift_to_axes=False,
             format="auto", feature=None, part=None):
    """Approximates the contour of a contour file, as rectfit-cli --file does.

    ``fit(read_contour(path, format, feature, part), step, threshold, shift_to_axes=...)``,
    with the file's name kept in the run's inputs, so that :meth:`Fit.to_dict` is
    rectfit-cli's JSON to the last member.

    Parameters
    ----------
    path : str, bytes or os.PathLike
        The contour file.
    step : float, default 0.25
        The distance an edge moves in one move.
    threshold : float, default 0.1
        The type II error at which the run stops.
    shift_to_axes : bool, default False
        As for :func:`fit` (rectfit-cli's ``--shift-to-axes``).
    format : str, default "auto"
        The file's layout, as for :func:`read_contour`.
    feature, part : int, optional
        Which GeoJSON feature and MultiPolygon part, as for :func:`read_contour`.

    Returns
    -------
    Fit
        Each of its warnings is issued once, at the caller's line, as a :class:`FitWarning`.

    Raises
    ------
    OSError, ValueError, FloatingPointError, ZeroDivisionError
        As :func:`read_contour` and :func:`fit` raise them.

    Examples
    --------
    >>> rectfit.fit_file("docs/contours/diamond.txt", 0.25, 0.12).moves  # doctest: +SKIP
    5
    """
    points = read_contour(path, format, feature, part)
    name = os.fsdecode(os.fspath(path))
    run = Fit(_rectfit.fit(points, step, threshold, shift_to_axes),
              _run_inputs({"source": "file", "file": name}, step, threshold))
    return _issue_warnings(run, 1)


def fit_ellipse(a=DEFAULT_A, b=DEFAULT_B, n=DEFAULT_N, step=DEFAULT_STEP,
                threshold=DEFAULT_THRESHOLD):
    """Approximates the sampled ellipse, as rectfit-cli --ellipse a b n does.

    Parameters
    ----------
    a, b : float, default 5 and 3
        The semi-axes.
    n : float, default 10000
        The point parameter, as for :func:`ellipse`.
    step : float, default 0.25
        The distance an edge moves in one move.
    threshold : float, default 0.1
        The type II error at which the run stops.

    Returns
    -------
    Fit
        Each of its warnings is issued once, at the caller's line, as a :class:`FitWarning`.

    Raises
    ------
    ValueError
        For a number that is not finite, a point parameter that is not whole, and the
        system's number and capacity faults.
    TypeError
        For True or False given as a number.
    ZeroDivisionError, FloatingPointError
        The system's faults of the run, with its messages.

    Examples
    --------
    >>> rectfit.fit_ellipse(5, 3, 10000, 0.25, 0.1).moves
    8
    """
    run = _rectfit.fit_ellipse(a, b, n, step, threshold)
    source = {"source": "ellipse", "a": float(a), "b": float(b), "n": float(n)}
    return _issue_warnings(Fit(run, _run_inputs(source, step, threshold)), 1)


def exact_errors(points, rectangle, *, close=False, angle=None):
    """The exact errors of a rectangle for the closed polygon through `points`.

    The points are taken as they are (not shifted); the polygon closes from the last point
    back to the first.

    Parameters
    ----------
    points : array_like or shape
        As :func:`fit` takes them.
    rectangle : Rectangle, mapping or shape
        A :class:`Rectangle`, ``Rectangle.from_bounds(geometry.bounds)`` (Shapely's order),
        ``Rectangle.from_xywh(cv2.boundingRect(c))`` (OpenCV's), a mapping with xmin, xmax,
        ymin and ymax (rectfit-cli's JSON), or an axis-parallel Shapely box. Four bare
        numbers are refused: they read differently in each of those orders.
    close : bool, default False
        As for :func:`fit` (the polygon closes either way; this only appends the point).
    angle : float, optional
        The rectangle is one of the frame turned by this many degrees (as a run's at that
        angle, :attr:`Fit.rectangle`): the points are turned by minus the angle first. A
        :class:`Rectangle` of an angle of its own is taken at that angle, and an angle given
        must be that one; any other rectangle lies in the points' own frame when None.

    Returns
    -------
    tuple (float, float or None) or None
        (type I, type II): the share of the polygon's area outside the rectangle, and of the
        rectangle's area outside the polygon (None for a rectangle without area); None when
        the points make no simple polygon.

    Raises
    ------
    ValueError
        For points or a rectangle that are not finite, four bare numbers, an angle that is
        not the Rectangle's own, and points as :func:`fit` refuses them.
    TypeError
        As :func:`fit` raises it.

    Examples
    --------
    >>> square = [[0, 0], [2, 0], [2, 2], [0, 2]]
    >>> rectfit.exact_errors(square, rectfit.Rectangle(0, 1, 0, 2))
    (0.5, 0.0)
    """
    frame = _frame_angle_of(rectangle, angle)
    parts = _parts_of(points)
    if parts is not None and not _is_one_ring(parts):
        return _rectfit.shape_exact_errors(parts, _rectangle_of(rectangle), frame)
    converted = _points_of(parts[0][0] if parts is not None else points, close)
    return _rectfit.exact_errors(converted, _rectangle_of(rectangle), frame)


def _frame_angle_of(rectangle, angle):
    """The frame a rectangle lies in: a turned Rectangle's own angle, which a given angle must
    match; the given angle (0 when None) for any other."""
    own = rectangle.angle if isinstance(rectangle, Rectangle) and rectangle.angle else None
    if angle is None:
        return own if own is not None else 0.0
    angle = _angle_of(angle)
    if own is not None and own != angle:
        raise ValueError(f"angle={angle!r} is not the rectangle's own angle {own!r}: give the "
                         f"rectangle of that frame, or leave angle out to take its own")
    return angle


def optimum(fit, step=None, threads=None, *, angle=0.0):
    """The best rectangle that moves of `step` could reach from a run's starting rectangle.

    Of the rectangles whose edges lie on the lattice of the step from the starting rectangle
    and whose exact type II error is within the run's threshold, the one with the least exact
    type I error (ties: the least type II, then the fewest moves left, right, bottom, top),
    as ``rectfit-cli --optimum [--optimum-step] [--threads]`` finds it.

    Parameters
    ----------
    fit : Fit or array_like or shape
        A run, or points as :func:`fit` takes them, run first with the defaults (that run's
        warnings are issued at the caller's line). Where that run fails ("Too many moves" for
        a contour far larger than 0.25), the lattice is searched without it, to the same
        rectangle.
    step : float, optional
        The lattice's step; the run's own step when None.
    threads : int, optional
        The threads the search runs on; chosen by the lattice's size when None, and never
        more than the processors this process may run on.
    angle : float, default 0
        For points: the run's angle, as for :func:`fit` (a Fit keeps its own).

    Returns
    -------
    Optimum or None
        None where no lattice rectangle meets the threshold or the contour is no simple
        polygon.

    Raises
    ------
    ValueError
        For a step that is not a positive finite number, fewer than 1 thread, a lattice too
        large for the memory or too long to search (naming a coarser ``step=``), and as
        :func:`fit` raises for points.
    TypeError
        For a step or thread count given as True or False, and a thread count that is no
        whole number.

    Examples
    --------
    >>> rectfit.optimum(rectfit.fit_ellipse()).exact_type2 <= 0.1
    True
    """
    if isinstance(fit, Fit):
        return fit.optimum(step, threads)
    converted = _points_of(fit, False)
    angle = _angle_of(angle)
    try:
        run = _run_points(converted, DEFAULT_STEP, DEFAULT_THRESHOLD, False, False, angle)
    except (ValueError, ZeroDivisionError, FloatingPointError):
        # The lattice needs no greedy run: where that run fails ("Too many moves" for a
        # contour far larger than its step), the best rectangle is searched without its hints,
        # and a fault of the lattice's own is the one raised.
        found = _rectfit.optimum_of_points(converted, DEFAULT_STEP if step is None else step,
                                           DEFAULT_THRESHOLD, _thread_count(threads), angle)
        return Optimum._of(found, angle)
    return _issue_warnings(run, 1).optimum(step, threads)


def best_rectangle(shape, threshold=DEFAULT_THRESHOLD, *, step=None, lines=None, angle=0.0,
                   orientation=None, threads=None, tolerance=None):
    """The best rectangle within `threshold`: at all, or on the lattice of `step`.

    With neither `step` nor `lines`: over every real position of its four edges, the rectangle
    with the least exact type I error among those whose exact type II error is within the
    threshold, found by a search that proves a lower bound (``rectfit-cli --best``). With
    `step`: the best rectangle of the lattice of that step from the points' extremes, as
    :func:`optimum` finds it but with no greedy run. With `lines`: the same with the step of
    the shape's own, the longer side of its bounding box divided by `lines`. A polygon with
    holes or a multi-polygon is taken whole: its whole area, its lattice on its whole bounding
    box. Ties go to the least type II error.

    Parameters
    ----------
    shape : array_like or shape
        Points or a shape as :func:`fit` takes them, holes and parts too.
    threshold : float, default 0.1
        The most exact type II error; below 0 none is within it.
    step : float, optional
        Search the lattice of this step instead.
    lines : float, optional
        Search the lattice whose step is the longer side of the shape's bounding box divided
        by this.
    angle : float, default 0
        Search in the frame turned by this many degrees, as :func:`fit` with ``angle=``.
    orientation : {"best"}, optional
        With `step` or `lines`: the best orientation first, as :func:`best_orientation`.
        With neither: the best rectangle at all over every angle in [0, 90) degrees, proven
        over every angle (``rectfit-cli --best --orientation best``); its ``angle`` is the
        frame's, found to 1e-6 degrees.
    threads : int, optional
        The threads the search runs on; one per processor this process may run on when None.
    tolerance : float, optional
        How far the answer's type I error may lie above the proven lower bound (absolute):
        1e-9 by default, 1e-2 (TURNED_TOLERANCE) with ``orientation="best"``, where each
        tenfold finer tolerance costs some five to ten times the angles.

    Returns
    -------
    BestRectangle or Optimum or None
        A BestRectangle without `step`, an Optimum with it; None where no rectangle meets the
        threshold or the points make no simple polygon.

    Raises
    ------
    ValueError
        For a threshold, step or angle that is not finite, a tolerance below 0, fewer than 1
        thread, an orientation other than "best", and points as :func:`fit` refuses them.
    NotImplementedError
        For `angle` with `lines`.

    Examples
    --------
    >>> square = [[0, 0], [4, 0], [4, 1], [1, 1], [1, 3], [0, 3]]
    >>> best = rectfit.best_rectangle(square, 0.1)
    >>> best.exact_type1 <= rectfit.best_rectangle(square, 0.1, step=0.25).exact_type1
    True
    """
    parts = _parts_of(shape)
    several = parts is not None and not _is_one_ring(parts)
    if lines is not None or (several and step is not None):
        # The lattice on the whole shape's bounding box, holes and parts included.
        if _angle_of(angle):
            raise NotImplementedError("best_rectangle: angle= goes with step= on a contour; "
                                      "use orientation=\"best\" with lines=")
        from ._layers import _lattice_best

        return _lattice_best(shape, threshold, step=step, lines=lines, orientation=orientation,
                             threads=threads)
    if several:
        if orientation is not None:
            if orientation != "best":
                raise ValueError(f"orientation must be \"best\" or None, not {orientation!r}")
            return _turned_best(_rectfit.shape_best_rectangle_over_angles(
                parts, threshold, _turned_tolerance(tolerance), _thread_count(threads)))
        angle = _angle_of(angle)
        return BestRectangle._of(
            _rectfit.shape_best_rectangle(parts, threshold, _at_all_tolerance(tolerance), angle,
                                          _thread_count(threads)), angle)
    if parts is not None:
        shape = parts[0][0]
    threads = _thread_count(threads)
    if orientation is not None:
        if orientation != "best":
            raise ValueError(f"orientation must be \"best\" or None, not {orientation!r}")
        if step is None:
            return _turned_best(_rectfit.best_rectangle_over_angles(
                _points_of(shape, False), threshold, _turned_tolerance(tolerance), threads))
        return best_orientation(shape, step, threshold, threads=threads).optimum
    converted = _points_of(shape, False)
    angle = _angle_of(angle)
    if step is not None:
        return Optimum._of(
            _rectfit.optimum_of_points(converted, step, threshold, threads, angle), angle)
    return BestRectangle._of(
        _rectfit.best_rectangle(converted, threshold, _at_all_tolerance(tolerance), angle,
                                threads), angle)


#: The tolerance of the best rectangle over every angle unless one is given: finer ones cost
#: many more angles.
TURNED_TOLERANCE = 1e-2


def _at_all_tolerance(tolerance):
    """The tolerance asked for, or the search at one angle's own."""
    return 1e-9 if tolerance is None else tolerance


def _turned_tolerance(tolerance):
    """The tolerance asked for, or the search over every angle's own."""
    return TURNED_TOLERANCE if tolerance is None else tolerance


def _turned_best(found):
    """The BestRectangle of the compiled module's tuple over every angle, or None."""
    if found is None:
        return None
    *figures, angle = found
    return BestRectangle(*figures, angle)


def best_orientation(points, step=DEFAULT_STEP, threshold=DEFAULT_THRESHOLD, angles=180, *,
                     close=False, threads=None):
    """The angle at which the best lattice rectangle leaves out the least of the contour.

    At each of `angles` equally spaced angles in [0, 90) degrees the points are turned into
    that frame (as :func:`fit` with ``angle=`` does) and the best rectangle of the lattice of
    `step` from the frame's bounding box is found, as :func:`optimum` finds it; then the best
    angles are refined, at finer and finer spacings down to 0.01 degrees. The answer has the
    least exact type I error with its exact type II error within `threshold` (ties: the least
    type II error, then the smaller angle), as ``rectfit-cli --optimum --orientation best``.
    Each angle's rectangle is proven best on its lattice; the angle is the best of those
    tried, not proven over all angles.

    Parameters
    ----------
    points : array_like or shape
        As :func:`fit` takes them.
    step : float, default 0.25
        The lattice's step.
    threshold : float, default 0.1
        The most exact type II error.
    angles : int, default 180
        How many equally spaced angles are tried first.
    close : bool, default False
        As for :func:`fit`.
    threads : int, optional
        The threads the angles are shared out on; one per processor when None, and never more
        than the processors.

    Returns
    -------
    Orientation

    Raises
    ------
    ValueError
        For a step that is not a positive finite number, fewer than 1 angle or thread, and
        points as :func:`fit` refuses them.
    TypeError
        For a count that is no whole number.

    Examples
    --------
    >>> found = rectfit.best_orientation(rectfit.ellipse(), 0.25, 0.1)
    >>> found.optimum.exact_type2 <= 0.1
    True
    """
    angles = _count(angles, "angles")
    parts = _parts_of(points)
    if parts is not None and not _is_one_ring(parts):
        best, tried = _rectfit.shape_orientation(parts, step, threshold, angles,
                                                 _thread_count(threads))
    else:
        converted = _points_of(parts[0][0] if parts is not None else points, close)
        best, tried = _rectfit.best_orientation(converted, step, threshold, angles,
                                                _thread_count(threads))
    rows = tuple((angle, type1, type2) for angle, type1, type2, *_ in tried)
    if best is None:
        return Orientation(None, None, rows)
    angle, type1, type2, rectangle, shifted, moves, lattice = tried[best]
    found = Optimum(rectangle, shifted, type1, type2, moves, lattice, angle)
    return Orientation(angle, found, rows)
