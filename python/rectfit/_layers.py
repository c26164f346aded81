"""Layers of shapes: the best rectangle of every feature of a GeoDataFrame (private: the public
names and their types are rectfit's)."""

import math
import warnings
from ._values import BestRectangle, FitWarning, Optimum, _thread_count

# The stable code of the warning that a layer's coordinates are degrees.
DEGREES_CODE = "geographic-crs"
DEGREES_MESSAGE = (f"{DEGREES_CODE}: the layer's CRS is geographic, so areas are in square "
                   "degrees; project it with to_crs to an equal-area CRS first")  # as rectfit-cli
# The code in the warnings column of a feature whose geometry is refused.
INVALID_CODE = "invalid-shape"

_FIGURES = ("type1", "type2", "angle", "warnings")
# The angles the best orientation tries first, as best_orientation's default.
_ANGLES = 180
# The greedy rectangle is WKT text, not a second geometry column: GeoPackage and GeoJSON files
# take one geometry a feature.
_GREEDY_FIGURES = ("greedy_wkt", "greedy_type1", "greedy_type2", "moves")


def _lattice_best(shape, threshold, step=None, lines=None, orientation=None, threads=None):
    """The best rectangle of the lattice that `step` or `lines` gives on the whole shape's
    bounding box, at the best angle with orientation="best", with no greedy run; None where no
    lattice rectangle meets the threshold."""
    from . import _points_of, _rectfit, _step_of
    from ._shapes import _parts_of

    parts = _parts_of(shape)
    if parts is None:
        parts = [[_points_of(shape, False)]]
    if step is None and lines is None:
        raise ValueError("the lattice needs step= or lines=")
    step = _step_of(parts, step, lines)
    threads = _thread_count(threads)
    if orientation is None:
        found = _rectfit.shape_optimum(parts, threshold, step, threads)
        if found is None:
            return None
        type1, type2, rectangle, moves, lattice = found
        return Optimum(rectangle, rectangle, type1, type2, moves, lattice)
    if orientation != "best":
        raise ValueError(f"orientation must be None or 'best', not {orientation!r}")
    best, tried = _rectfit.shape_orientation(parts, step, threshold, _ANGLES, threads)
    if best is None:
        return None
    angle, type1, type2, rectangle, shifted, moves, lattice = tried[best]
    return Optimum(rectangle, shifted, type1, type2, moves, lattice, angle)


def _best_rows(geometries, threshold, lines, orientation, threads):
    """The best rectangle's row of each geometry, from one call for all of them."""
    from . import _rectfit
    from ._shapes import _parts_of

    if orientation not in (None, "best"):
        raise ValueError(f"orientation must be None or 'best', not {orientation!r}")
    shapes = []
    for geometry in geometries:
        try:
            shapes.append(None if geometry is None else _parts_of(geometry))
        except (TypeError, ValueError):
            shapes.append(None if geometry.is_empty else "refused")
    given = [shape if isinstance(shape, list) else None for shape in shapes]
    # Without lines, the best rectangle at all: over every angle, to that search's own tolerance.
    from . import TURNED_TOLERANCE

    turned = lines is None and orientation == "best"
    answers = _rectfit.layer_best(given, threshold, None if lines is None else float(lines),
                                  _ANGLES if orientation == "best" else 0, threads,
                                  TURNED_TOLERANCE if turned else 1e-9)
    rows = []
    for shape, answer in zip(shapes, answers):
        row = {"geometry": None, "type1": math.nan, "type2": math.nan, "angle": math.nan,
               "warnings": ""}
        if lines is None:
            row["lower_bound"] = math.nan
        if shape == "refused" or isinstance(answer, str):
            row["warnings"] = INVALID_CODE
        elif answer is not None and lines is None:
            best = BestRectangle(*answer)
            row.update(geometry=best.rectangle.to_shapely(), type1=best.exact_type1,
                       type2=best.exact_type2, angle=best.angle, lower_bound=best.lower_bound)
        elif answer is not None:
            angle, type1, type2, rectangle, shifted, moves, lattice = answer
            best = Optimum(rectangle, shifted, type1, type2, moves, lattice, angle)
            row.update(geometry=best.rectangle.to_shapely(), type1=type1, type2=type2,
                       angle=angle)
        rows.append(row)
    return rows


def _greedy_figures(geometry, threshold, lines, densify=False):
    """The greedy run's rectangle, figures, moves and warning codes of one geometry."""
    from . import _run_points

    row = {"greedy_wkt": None, "greedy_type1": math.nan, "greedy_type2": math.nan,
           "moves": -1, "codes": []}
    if geometry is None or geometry.is_empty:
        return row
    try:
        run = _run_points(geometry, 0.25, threshold, False, False, lines=lines,
                          densify=densify)
    except (TypeError, ValueError, ArithmeticError) as error:
        row["codes"] = [INVALID_CODE if "Invalid shape" in str(error) else "greedy-failed"]
        return row
    shape = run.rectangle.to_shapely()  # None for a rectangle collapsed to a line
    row.update(greedy_wkt=None if shape is None else shape.wkt, greedy_type1=run.exact_type1,
               greedy_type2=run.exact_type2, moves=run.moves,
               codes=[warning.code for warning in run.warnings])
    return row


def _rows_of_batch(geometries, threshold, lines, orientation, greedy, threads=None,
                   densify=False):
    """The rows of a batch of geometries: the best rectangles, and with `greedy` the runs'."""
    rows = _best_rows(geometries, threshold, lines, orientation, threads)
    if greedy:
        for row, geometry in zip(rows, geometries):
            figures = _greedy_figures(geometry, threshold, lines, densify)
            codes = [row["warnings"]] if row["warnings"] else []
            codes += [code for code in figures.pop("codes") if code not in codes]
            row.update(figures, warnings=",".join(codes))
    return rows


def fit_layer(gdf, threshold=0.1, *, lines=50, orientation=None, greedy=False, threads=None,
              client=None, densify=False):
    """The best rectangle of every feature of a GeoDataFrame, as a GeoDataFrame.

    Each Polygon or MultiPolygon feature, holes and parts included, gets the best rectangle
    of the lattice of its own step (the longer side of its bounding box divided by `lines`)
    within `threshold`: of those whose exact type II error (the share of the rectangle outside
    the shape) is within it, the one with the least exact type I error (the share of the
    shape outside the rectangle). No greedy run is needed for it.

    Parameters
    ----------
    gdf : geopandas.GeoDataFrame
        The layer. Its CRS should be projected: a geographic one measures areas in square
        degrees, and gives one FitWarning with the code ``geographic-crs``.
    threshold : float, default 0.1
        The most exact type II error.
    lines : float or None, default 50
        Lattice lines across the longer side of each feature's bounding box. None: each
        feature's best rectangle at all, as :func:`best_rectangle` finds it without `step`
        (over every real position of its edges, proven to within 1e-9 of the least type I
        error), with its ``lower_bound`` column.
    orientation : {None, "best"}, default None
        With "best", each feature's rectangle at its best angle (a turned rectangle); with
        ``lines=None``, the best rectangle at all over every angle, proven to within 1e-2
        (``rectfit.TURNED_TOLERANCE``).
    greedy : bool, default False
        With `lines`: also run the greedy approximation on each feature (its largest part's exterior) and
        give its rectangle as WKT text (``greedy_wkt``, None where the run gives none; read it
        back with ``shapely.wkt.loads``), exact figures and moves: the result keeps one
        geometry column, so it can be written as GeoPackage or GeoJSON.
    threads : int, optional
        Threads sharing the features; one per usable processor when None.
    client : dask.distributed.Client, optional
        Runs the features on the cluster's workers instead.
    densify : bool, default False
        With `greedy`: points inserted on each ring so that no segment is longer than a
        quarter of the step before its run, as :func:`fit` does.

    Returns
    -------
    geopandas.GeoDataFrame
        The input's index, attribute columns and CRS; geometry the best rectangle, missing
        where there is none; ``type1``, ``type2`` (exact), ``angle`` and ``warnings`` (codes
        joined by commas; ``invalid-shape`` for a geometry that is no valid polygon); with
        ``lines=None`` also ``lower_bound``.

    Raises
    ------
    ImportError
        When GeoPandas is not installed (Debian: python3-geopandas).
    ValueError
        For `greedy` without `lines`.

    Examples
    --------
    >>> boxes = rectfit.fit_layer(counties.to_crs(6933), 0.1)  # doctest: +SKIP
    """
    try:
        import geopandas
    except ImportError as missing:
        raise ImportError("rectfit.fit_layer() needs GeoPandas: install it (Debian: "
                          "python3-geopandas)") from missing
    crs = gdf.crs
    if crs is not None and crs.is_geographic:
        warnings.warn(DEGREES_MESSAGE, FitWarning, stacklevel=2)
    geometries = list(gdf.geometry)
    if greedy and lines is None:
        raise ValueError("fit_layer: greedy=True needs lines=: the greedy run's step is the "
                         "longer side of each feature's bounding box divided by lines")
    options = {"threshold": float(threshold), "lines": lines, "orientation": orientation,
               "greedy": greedy, "densify": densify}
    if client is None:
        # One call for the whole layer: its shapes are shared out over threads in the module.
        done = [_rows_of_batch(geometries, **options, threads=_thread_count(threads))]
    else:
        workers = max(1, len(client.scheduler_info().get("workers", {})))
        size = max(1, math.ceil(len(geometries) / (4 * workers)))
        batches = [geometries[i:i + size] for i in range(0, len(geometries), size)]
        done = client.gather(client.map(_rows_of_batch, client.scatter(batches), **options,
                                        pure=False))
    rows = [row for batch in done for row in batch]
    attributes = gdf.drop(columns=gdf.geometry.name)
    out = attributes.copy()
    for name in _FIGURES + (_GREEDY_FIGURES if greedy else ()) + (
            ("lower_bound",) if lines is None else ()):
        out[name] = [row[name] for row in rows]
    return geopandas.GeoDataFrame(
        out, geometry=geopandas.GeoSeries([row["geometry"] for row in rows], index=gdf.index,
                                          crs=crs), crs=crs)


fit_layer.__module__ = "rectfit"
