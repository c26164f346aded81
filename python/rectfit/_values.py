"""The values rectfit hands back: rectangles, runs, their records and optima (private: the
public names and their types are rectfit's).

Every one of them is immutable, pickles, copies, compares equal to another holding the same
figures bit for bit, and hashes.
"""

import base64
import codecs
import math
import operator
import os
import warnings
from typing import NamedTuple

import numpy as np

from . import _rectfit

_SIDES = ("xmin", "xmax", "ymin", "ymax")


def _missing(package, debian, what):
    """The ImportError for an optional package that a call needs."""
    return ImportError(f"{what} needs {package}; on Debian: sudo apt install {debian}")


class _Sides(NamedTuple):
    """The four sides of a rectangle, the fields of :class:`Rectangle`."""

    xmin: float
    xmax: float
    ymin: float
    ymax: float


class Rectangle(_Sides):
    """A rectangle [xmin, xmax] x [ymin, ymax] of a frame, the order rectfit-cli's JSON uses.

    A named tuple, so ``xmin, xmax, ymin, ymax = r`` unpacks it; :attr:`bounds` and
    :meth:`as_xywh` give it in Shapely's and OpenCV's orders, and :meth:`from_bounds` and
    :meth:`from_xywh` make one from them. A rectangle of a run at an angle (``fit(...,
    angle=30)``) lies in the frame turned by that angle: its sides are the frame's, and
    :attr:`corners` are its corners in the points' own coordinates.

    Attributes
    ----------
    xmin, xmax : float
        The left and right edges.
    ymin, ymax : float
        The bottom and top edges.
    angle : float
        The frame's angle in degrees, counter-clockwise (0: axis-parallel in the points'
        coordinates).

    Examples
    --------
    >>> r = rectfit.Rectangle(1.0, 4.0, 2.0, 3.0)
    >>> r.bounds, r.width, r.height, r.area
    ((1.0, 2.0, 4.0, 3.0), 3.0, 1.0, 3.0)
    >>> rectfit.Rectangle(0.0, 2.0, 0.0, 1.0, angle=90).corners
    ((0.0, 0.0), (0.0, 2.0), (-1.0, 2.0), (-1.0, 0.0))
    """

    angle = 0.0

    def __new__(cls, xmin, xmax, ymin, ymax, angle=0.0):
        rectangle = super().__new__(cls, xmin, xmax, ymin, ymax)
        if angle:
            rectangle.__dict__["angle"] = float(angle)
        return rectangle

    def __setattr__(self, name, value):
        raise AttributeError(f"rectfit.Rectangle is immutable: cannot set {name}")

    def __eq__(self, other):
        if isinstance(other, Rectangle) and self.angle != other.angle:
            return False
        return tuple.__eq__(self, other)

    def __ne__(self, other):
        equal = self.__eq__(other)
        return equal if equal is NotImplemented else not equal

    def __hash__(self):
        return tuple.__hash__(self) if not self.angle else hash((tuple(self), self.angle))

    def __repr__(self):
        text = super().__repr__()
        return text if not self.angle else f"{text[:-1]}, angle={self.angle!r})"

    def _replace(self, **changes):
        """The rectangle with the sides given changed, in the same frame."""
        return Rectangle(*_Sides._replace(self, **changes), angle=self.angle)

    @property
    def corners(self):
        """The four corners (x, y) in the points' coordinates, counter-clockwise from the one
        that is the rectangle's lower-left in its frame (as rectfit-cli's JSON ``corners``).

        Examples
        --------
        >>> rectfit.Rectangle(1.0, 4.0, 2.0, 3.0).corners
        ((1.0, 2.0), (4.0, 2.0), (4.0, 3.0), (1.0, 3.0))
        """
        return _rectfit.corners(self.xmin, self.xmax, self.ymin, self.ymax, self.angle)

    @property
    def bounds(self):
        """(minx, miny, maxx, maxy), Shapely's order, as ``shapely.geometry.box`` takes it.

        Examples
        --------
        >>> rectfit.Rectangle(1.0, 4.0, 2.0, 3.0).bounds
        (1.0, 2.0, 4.0, 3.0)
        """
        return (self.xmin, self.ymin, self.xmax, self.ymax)

    @property
    def width(self):
        """xmax - xmin (negative for a rectangle given inverted).

        Examples
        --------
        >>> rectfit.Rectangle(1.0, 4.0, 2.0, 3.0).width
        3.0
        """
        return self.xmax - self.xmin

    @property
    def height(self):
        """ymax - ymin (negative for a rectangle given inverted).

        Examples
        --------
        >>> rectfit.Rectangle(1.0, 4.0, 2.0, 3.0).height
        1.0
        """
        return self.ymax - self.ymin

    @property
    def area(self):
        """width * height.

        Examples
        --------
        >>> rectfit.Rectangle(1.0, 4.0, 2.0, 3.0).area
        3.0
        """
        return self.width * self.height

    @property
    def __geo_interface__(self):
        """The rectangle as a GeoJSON-like Polygon, for ``shapely.geometry.shape`` (its
        corners in the points' coordinates); None for a rectangle without width or height,
        which is no polygon."""
        if not (self.width > 0 and self.height > 0):
            return None
        ring = list(self.corners) if self.angle else [
            (self.xmin, self.ymin), (self.xmax, self.ymin), (self.xmax, self.ymax),
            (self.xmin, self.ymax)]
        return {"type": "Polygon", "coordinates": (tuple(ring + ring[:1]),)}

    def as_xywh(self):
        """(x, y, w, h), OpenCV's order: the corner of least x and y, the width and the height.

        Returns
        -------
        tuple of float

        Examples
        --------
        >>> rectfit.Rectangle(1.0, 4.0, 2.0, 3.0).as_xywh()
        (1.0, 2.0, 3.0, 1.0)
        """
        return (self.xmin, self.ymin, self.width, self.height)

    def to_shapely(self):
        """The rectangle as a Shapely polygon, ``shapely.geometry.box(*self.bounds)``.

        Returns
        -------
        shapely.geometry.Polygon or None
            None for a rectangle without width or height (a collapsed run's), which is no
            polygon.

        Raises
        ------
        ImportError
            When Shapely is not installed (Debian: python3-shapely).

        Examples
        --------
        >>> rectfit.Rectangle(1.0, 4.0, 2.0, 3.0).to_shapely().area
        3.0
        """
        try:
            import shapely.geometry
        except ImportError as missing:
            raise _missing("Shapely", "python3-shapely", "Rectangle.to_shapely()") from missing
        if not (self.width > 0 and self.height > 0):
            return None
        if self.angle:
            return shapely.geometry.Polygon(self.corners)
        return shapely.geometry.box(*self.bounds)

    @classmethod
    def from_bounds(cls, bounds):
        """The rectangle of Shapely's bounds (minx, miny, maxx, maxy).

        Parameters
        ----------
        bounds : sequence of 4 floats
            As ``geometry.bounds`` gives them.

        Returns
        -------
        Rectangle

        Examples
        --------
        >>> rectfit.Rectangle.from_bounds((1.0, 2.0, 4.0, 3.0))
        Rectangle(xmin=1.0, xmax=4.0, ymin=2.0, ymax=3.0)
        """
        minx, miny, maxx, maxy = (float(v) for v in bounds)
        return cls(minx, maxx, miny, maxy)

    @classmethod
    def from_xywh(cls, xywh):
        """The rectangle of OpenCV's (x, y, w, h), as ``cv2.boundingRect`` gives it.

        Parameters
        ----------
        xywh : sequence of 4 numbers
            The corner of least x and y, the width and the height.

        Returns
        -------
        Rectangle

        Examples
        --------
        >>> rectfit.Rectangle.from_xywh((1, 2, 3, 1))
        Rectangle(xmin=1.0, xmax=4.0, ymin=2.0, ymax=3.0)
        """
        x, y, w, h = (float(v) for v in xywh)
        return cls(x, x + w, y, y + h)


class Moves(NamedTuple):
    """How many moves of the lattice's step each edge of an :class:`Optimum` made.

    Attributes
    ----------
    left, right, bottom, top : int
        Moves of the left, right, bottom and top edges of the starting rectangle.

    Examples
    --------
    >>> rectfit.fit_ellipse().optimum().moves
    Moves(left=2, right=2, bottom=1, top=2)
    """

    left: int
    right: int
    bottom: int
    top: int


class RunWarning(NamedTuple):
    """One thing the check after a run found that makes its figures misleading.

    The same warnings, in the same order and with the same sentences, as rectfit-cli prints
    and writes in its JSON member ``warnings``.

    Attributes
    ----------
    code : str
        The stable code: ``"threshold-not-met"``, ``"estimate-differs"``,
        ``"estimate-out-of-range"``, ``"collapsed"``, ``"away-from-axes"``, ``"not-closed"``,
        ``"not-simple"`` or ``"part-of-shape"``.
    message : str
        One sentence that gives the figures.

    Examples
    --------
    >>> import warnings
    >>> with warnings.catch_warnings():
    ...     warnings.simplefilter("ignore", rectfit.FitWarning)
    ...     fit = rectfit.fit_ellipse(5, 3, 100, 3, 0.1)
    >>> [w.code for w in fit.warnings]
    ['estimate-out-of-range', 'collapsed']
    """

    code: str
    message: str


class FitWarning(UserWarning):
    """The category of the warnings a run issues, one for each of its :attr:`Fit.warnings`.

    Each is issued once, through :func:`warnings.warn`, at the line that called :func:`fit`,
    :func:`fit_file`, :func:`fit_ellipse`, :func:`fit_many` or :func:`optimum` on points, with
    the text ``"code: message"``; so a script filters them, or turns them into errors, as any
    other warning.

    Examples
    --------
    >>> import warnings
    >>> with warnings.catch_warnings():
    ...     warnings.simplefilter("error", rectfit.FitWarning)
    ...     try:
    ...         rectfit.fit_ellipse(5, 3, 100, 3, 0.1)
    ...     except rectfit.FitWarning as warning:
    ...         print(warning)
    estimate-out-of-range: The estimated type I error 1.0000... lies outside [0, 1].
    """


for _type in (Rectangle, Moves, RunWarning, FitWarning):
    _type.__module__ = "rectfit"


def _fit_warnings_ignored():
    """Whether warnings.warn would drop every FitWarning as the filters stand now: the first
    filter that can match one matches them all (it names no message, module or line) and
    ignores them. Then a run's warnings need neither their texts nor a call each."""
    for action, message, category, module, lineno in warnings.filters:
        if issubclass(FitWarning, category):
            return action == "ignore" and message is None and module is None and not lineno
    return warnings.defaultaction == "ignore"


class Record(NamedTuple):
    """One record of a run: the state after one move (record 1 is the starting rectangle).

    Attributes
    ----------
    number : int
        The record's number, 1 for the starting rectangle.
    edge : int
        The edge the move moved: 1 right, 2 left, 3 top, 4 bottom; 0 for record 1.
    rectangle : Rectangle
        The rectangle after the move, in the coordinates of the points given.
    shifted_rectangle : Rectangle
        The same in the frame the run worked in, after the shift onto the axes.
    type1 : float
        The estimated type I error of the moves so far.
    type2 : float
        The chosen candidate's type II error.
    exact_type1, exact_type2 : float or None
        The rectangle's exact errors; None where absent.
    error2, cut_area : tuple of 4 floats
        The type II error and the contour's area cut off of each of the four candidate moves.

    Examples
    --------
    >>> rectfit.fit_ellipse().records[-1].edge
    3
    """

    number: int
    edge: int
    rectangle: Rectangle
    shifted_rectangle: Rectangle
    type1: float
    type2: float
    exact_type1: "float | None"
    exact_type2: "float | None"
    error2: "tuple[float, float, float, float]"
    cut_area: "tuple[float, float, float, float]"


Record.__module__ = "rectfit"

# The columns of rectfit-cli --records, in its order.
_RECORD_COLUMNS = ("record", "edge", "xmin", "xmax", "ymin", "ymax", "type1", "type2",
                   "exact_type1", "exact_type2", "error2_1", "error2_2", "error2_3", "error2_4",
                   "cut_area_1", "cut_area_2", "cut_area_3", "cut_area_4", "input_xmin",
                   "input_xmax", "input_ymin", "input_ymax")


def _figure(value):
    """An exact figure of the arrays as a Record holds it: None for NaN."""
    value = float(value)
    return None if math.isnan(value) else value


class Records:
    """A run record by record: the rectangle after each move and its figures.

    Indexing by record gives a :class:`Record` (``records[0]`` is record 1, the starting
    rectangle; ``records[-1]`` the last); a slice gives the Records of those rows. The arrays
    (one row per record) are read-only views of the run's own memory; the exact figures are
    worked out when first read. Records hold their run, so they outlive the Fit they came from.

    Attributes
    ----------
    numbers : ndarray of int64, shape (M,)
        The record numbers, from 1.
    edges : ndarray of int64, shape (M,)
        The edge each record's move moved (1 right, 2 left, 3 top, 4 bottom), 0 for record 1.
    rectangles : ndarray of float64, shape (M, 4)
        xmin, xmax, ymin, ymax of each record's rectangle, in the coordinates of the points.
    shifted_rectangles : ndarray of float64, shape (M, 4)
        The same in the frame the run worked in, after the shift onto the axes.
    type1 : ndarray of float64, shape (M,)
        The estimated type I error of the moves so far.
    type2 : ndarray of float64, shape (M,)
        The chosen candidate's type II error.
    exact_type1, exact_type2 : ndarray of float64, shape (M,)
        The exact errors of each rectangle, NaN where absent.
    error2, cut_area : ndarray of float64, shape (M, 4)
        The type II error and the contour's area cut off of each of the four candidate moves.

    Examples
    --------
    >>> records = rectfit.fit_ellipse().records
    >>> len(records), records[0].number, len(records[1:3])
    (9, 1, 2)
    """

    __slots__ = ("_fit", "_rows")

    def __init__(self, fit, rows=None):
        self._fit = fit
        self._rows = range(len(fit._native.records)) if rows is None else rows

    def _column(self, name):
        values = getattr(self._fit._native.records, name)
        rows = self._rows
        if rows == range(len(values)):
            return values
        stop = rows.stop if rows.stop >= 0 else None
        return values[rows.start:stop:rows.step]

    def __len__(self):
        return len(self._rows)

    def __getitem__(self, index):
        if isinstance(index, slice):
            return Records(self._fit, self._rows[index])
        row = self._rows[index]
        native = self._fit._native
        records = native.records
        shifted = Rectangle(*(float(v) for v in records.shifted_rectangles[row]))
        return Record(
            number=row + 1,
            edge=int(native.edges[row - 1]) if row > 0 else 0,
            rectangle=Rectangle(*(float(v) for v in records.rectangles[row]),
                                angle=self._fit.angle),
            shifted_rectangle=shifted,
            type1=float(records.type1[row]),
            type2=float(records.type2[row]),
            exact_type1=_figure(records.exact_type1[row]),
            exact_type2=_figure(records.exact_type2[row]),
            error2=tuple(float(v) for v in records.error2[row]),
            cut_area=tuple(float(v) for v in records.cut_area[row]),
        )

    def __iter__(self):
        return (self[i] for i in range(len(self)))

    @property
    def numbers(self):
        """(M,) int64: the record numbers, from 1."""
        values = np.arange(1, len(self._fit._native.records) + 1, dtype=np.int64)
        values.setflags(write=False)
        rows = self._rows
        return values[rows.start:rows.stop if rows.stop >= 0 else None:rows.step]

    @property
    def edges(self):
        """(M,) int64: the edge each move moved (1 right, 2 left, 3 top, 4 bottom), 0 first."""
        values = np.concatenate([np.zeros(1, np.int64), self._fit._native.edges])
        values.setflags(write=False)
        rows = self._rows
        return values[rows.start:rows.stop if rows.stop >= 0 else None:rows.step]

    @property
    def rectangles(self):
        """(M, 4): xmin, xmax, ymin, ymax of each rectangle, in the points' coordinates."""
        return self._column("rectangles")

    @property
    def shifted_rectangles(self):
        """(M, 4): the same in the frame the run worked in, after the shift onto the axes."""
        return self._column("shifted_rectangles")

    @property
    def type1(self):
        """(M,): the estimated type I error of the moves so far."""
        return self._column("type1")

    @property
    def type2(self):
        """(M,): the chosen candidate's type II error."""
        return self._column("type2")

    @property
    def exact_type1(self):
        """(M,): the exact type I error of each rectangle, NaN where absent."""
        return self._column("exact_type1")

    @property
    def exact_type2(self):
        """(M,): the exact type II error of each rectangle, NaN where absent."""
        return self._column("exact_type2")

    @property
    def error2(self):
        """(M, 4): the type II error of each of the four candidate moves."""
        return self._column("error2")

    @property
    def cut_area(self):
        """(M, 4): the contour's area that each of the four candidate moves cuts off."""
        return self._column("cut_area")

    def to_pandas(self):
        """The records as a pandas DataFrame with the columns of ``rectfit-cli --records``.

        The columns are record, edge, xmin .. ymax (the run's frame), type1, type2,
        exact_type1, exact_type2 (NaN where absent), error2_1 .. error2_4, cut_area_1 ..
        cut_area_4 and input_xmin .. input_ymax (the points' coordinates), one row per record:
        the table ``pandas.read_csv`` reads from the CSV file.

        Returns
        -------
        pandas.DataFrame

        Raises
        ------
        ImportError
            When pandas is not installed (Debian: python3-pandas).

        Examples
        --------
        >>> table = rectfit.fit_ellipse().records.to_pandas()
        >>> table[["record", "edge"]].tail(2).to_numpy().tolist()
        [[8, 2], [9, 3]]
        """
        try:
            import pandas
        except ImportError as missing:
            raise _missing("pandas", "python3-pandas", "Records.to_pandas()") from missing
        shifted, given = self.shifted_rectangles, self.rectangles
        columns = [self.numbers, self.edges]
        columns += [shifted[:, j] for j in range(4)]
        columns += [self.type1, self.type2, self.exact_type1, self.exact_type2]
        columns += [self.error2[:, j] for j in range(4)]
        columns += [self.cut_area[:, j] for j in range(4)]
        columns += [given[:, j] for j in range(4)]
        return pandas.DataFrame({name: np.array(values) for name, values
                                 in zip(_RECORD_COLUMNS, columns)})

    def __eq__(self, other):
        if not isinstance(other, Records):
            return NotImplemented
        return self._fit == other._fit and self._rows == other._rows

    def __hash__(self):
        return hash((self._fit, self._rows))

    def __reduce__(self):
        return (Records, (self._fit, self._rows))

    def __copy__(self):
        return self

    def __deepcopy__(self, memo):
        return self

    def __repr__(self):
        return f"<rectfit.Records: {len(self)} records>"


class Optimum:
    """The best rectangle reachable by moves of a lattice's step, as rectfit-cli --optimum.

    Of the rectangles whose edges lie on the lattice of the step from the run's starting
    rectangle, within the run's threshold by the exact type II error, the one with the least
    exact type I error (ties: the least type II, then the fewest moves left, right, bottom, top).

    Attributes
    ----------
    rectangle : Rectangle
        The rectangle in the coordinates of the points given.
    shifted_rectangle : Rectangle
        The rectangle in the frame the run worked in, after the shift onto the axes.
    exact_type1, exact_type2 : float
        Its exact type I and type II errors.
    moves : Moves
        Moves of the step from the left, right, bottom and top edges of the start.
    lattice : dict
        The lattice searched: ``step`` and how many places each edge can take (``left``,
        ``right``, ``bottom``, ``top``).

    Examples
    --------
    >>> best = rectfit.fit_ellipse().optimum()
    >>> best.exact_type2 <= 0.1, best.moves
    (True, Moves(left=2, right=2, bottom=1, top=2))
    """

    __slots__ = ("_figures",)

    def __init__(self, rectangle, shifted_rectangle, exact_type1, exact_type2, moves, lattice,
                 angle=0.0):
        lattice = tuple((k, lattice[k]) for k in ("step", "left", "right", "bottom", "top"))
        object.__setattr__(self, "_figures", (
            Rectangle(*rectangle), Rectangle(*shifted_rectangle), float(exact_type1),
            float(exact_type2), Moves(*moves), lattice, float(angle)))

    @classmethod
    def _of(cls, found, angle=0.0):
        """The Optimum of the compiled module's result, or None."""
        if found is None:
            return None
        return cls(found.rectangle, found.shifted_rectangle, found.exact_type1,
                   found.exact_type2, found.moves, found.lattice, angle)

    rectangle = property(
        lambda self: Rectangle(*self._figures[0], angle=self._figures[6]),
        doc="The rectangle in the coordinates of the points given (of the turned frame, its "
            "corners in the points' coordinates, at an angle).")
    angle = property(lambda self: self._figures[6],
                     doc="The frame's angle in degrees (0: the points' own).")
    shifted_rectangle = property(lambda self: self._figures[1],
                                 doc="The rectangle in the frame the run worked in.")
    exact_type1 = property(lambda self: self._figures[2], doc="The exact type I error.")
    exact_type2 = property(lambda self: self._figures[3], doc="The exact type II error.")
    moves = property(lambda self: self._figures[4],
                     doc="Moves of the step from the left, right, bottom and top edges.")

    @property
    def lattice(self):
        """The lattice searched: its step and how many places each edge can take."""
        return dict(self._figures[5])

    def __setattr__(self, name, value):
        raise AttributeError(f"rectfit.Optimum is immutable: cannot set {name}")

    def __eq__(self, other):
        if not isinstance(other, Optimum):
            return NotImplemented
        return _bits(self._figures) == _bits(other._figures)

    def __hash__(self):
        return hash(_bits(self._figures))

    def __reduce__(self):
        rectangle, shifted, type1, type2, moves, lattice, angle = self._figures
        return (Optimum, (tuple(rectangle), tuple(shifted), type1, type2, tuple(moves),
                          dict(lattice), angle))

    def __copy__(self):
        return self

    def __deepcopy__(self, memo):
        return self

    def __repr__(self):
        return (f"rectfit.Optimum(exact_type1={self.exact_type1!r}, "
                f"exact_type2={self.exact_type2!r}, rectangle={self.rectangle!r})")


class BestRectangle:
    """The best rectangle at all within a threshold, as rectfit-cli --best finds it.

    Over every real position of its four edges, the rectangle with the least exact type I
    error among those whose exact type II error is within the threshold, found by a search
    that proves `lower_bound`: no rectangle within the threshold has a type I error below it,
    and ``exact_type1 - lower_bound <= tolerance``.

    Attributes
    ----------
    rectangle : Rectangle
        The rectangle in the coordinates of the points given (of the turned frame, its corners
        in the points' coordinates, at an angle).
    shifted_rectangle : Rectangle
        The rectangle in the frame the search worked in, after the shift onto the axes.
    exact_type1, exact_type2 : float
        Its exact type I and type II errors.
    lower_bound : float
        No rectangle within the threshold has a type I error below this.
    tolerance : float
        How far exact_type1 may lie above lower_bound.

    Examples
    --------
    >>> square = [[0, 0], [4, 0], [4, 1], [1, 1], [1, 3], [0, 3]]
    >>> best = rectfit.best_rectangle(square, 0.1)
    >>> round(best.exact_type1, 9), best.exact_type1 - best.lower_bound <= best.tolerance
    (0.307692308, True)
    """

    __slots__ = ("_figures",)

    def __init__(self, rectangle, shifted_rectangle, exact_type1, exact_type2, lower_bound,
                 tolerance, angle=0.0):
        object.__setattr__(self, "_figures", (
            Rectangle(*rectangle), Rectangle(*shifted_rectangle), float(exact_type1),
            float(exact_type2), float(lower_bound), float(tolerance), float(angle)))

    @classmethod
    def _of(cls, found, angle=0.0):
        """The BestRectangle of the compiled module's tuple, or None."""
        if found is None:
            return None
        return cls(*found, angle)

    rectangle = property(
        lambda self: Rectangle(*self._figures[0], angle=self._figures[6]),
        doc="The rectangle in the coordinates of the points given (of the turned frame, its "
            "corners in the points' coordinates, at an angle).")
    angle = property(lambda self: self._figures[6],
                     doc="The frame's angle in degrees (0: the points' own).")
    shifted_rectangle = property(lambda self: self._figures[1],
                                 doc="The rectangle in the frame the search worked in.")
    exact_type1 = property(lambda self: self._figures[2], doc="The exact type I error.")
    exact_type2 = property(lambda self: self._figures[3], doc="The exact type II error.")
    lower_bound = property(
        lambda self: self._figures[4],
        doc="No rectangle within the threshold has a type I error below this.")
    tolerance = property(lambda self: self._figures[5],
                         doc="How far exact_type1 may lie above lower_bound.")

    def __setattr__(self, name, value):
        raise AttributeError(f"rectfit.BestRectangle is immutable: cannot set {name}")

    def __eq__(self, other):
        if not isinstance(other, BestRectangle):
            return NotImplemented
        return _bits(self._figures) == _bits(other._figures)

    def __hash__(self):
        return hash(_bits(self._figures))

    def __reduce__(self):
        rectangle, shifted, type1, type2, bound, tolerance, angle = self._figures
        return (BestRectangle, (tuple(rectangle), tuple(shifted), type1, type2, bound,
                                tolerance, angle))

    def __copy__(self):
        return self

    def __deepcopy__(self, memo):
        return self

    def __repr__(self):
        return (f"rectfit.BestRectangle(exact_type1={self.exact_type1!r}, "
                f"exact_type2={self.exact_type2!r}, lower_bound={self.lower_bound!r}, "
                f"rectangle={self.rectangle!r})")


BestRectangle.__module__ = "rectfit"


class Orientation(NamedTuple):
    """The best orientation of a contour, as :func:`rectfit.best_orientation` finds it.

    Attributes
    ----------
    angle : float or None
        The angle in degrees, in [0, 90), whose best lattice rectangle has the least exact
        type I error within the threshold (ties: the least type II error, then the smaller
        angle); None when no angle tried has a rectangle within it. The best of the angles
        tried, not proven over all angles.
    optimum : Optimum or None
        That angle's best rectangle: its :attr:`Optimum.rectangle` lies in the turned frame,
        its corners in the points' coordinates.
    tried : tuple of (float, float or None, float or None)
        Every angle tried, ascending, with its least exact type I error and that rectangle's
        type II error (None where no rectangle meets the threshold).

    Examples
    --------
    >>> square = [[0, 0], [2, 1], [1, 3], [-1, 2], [0, 0]]
    >>> round(rectfit.best_orientation(square, 0.1, 0.01).angle, 2)
    26.57
    """

    angle: "float | None"
    optimum: "Optimum | None"
    tried: "tuple[tuple[float, float | None, float | None], ...]"


Orientation.__module__ = "rectfit"


Optimum.__module__ = "rectfit"
Records.__module__ = "rectfit"


def _bits(value):
    """Nested figures with every float as its exact bits, so that -0.0 and 0.0 differ."""
    if isinstance(value, float):
        return value.hex()
    if isinstance(value, tuple):
        return tuple(_bits(v) for v in value)
    return value


_NOT_FOUND = object()


def _count(value, name):
    """A whole number given as one (an int or NumPy integer, not True or False), or None."""
    if value is None:
        return None
    if isinstance(value, bool) or type(value).__name__ in ("bool_", "bool"):
        raise TypeError(f"{name} must be a whole number, not {value!r}")
    try:
        return operator.index(value)
    except TypeError:
        raise TypeError(f"{name} must be a whole number, not {value!r}") from None


def _thread_count(threads):
    """The optimum's thread count as the compiled module takes it, or None for every processor
    this process may run on."""
    threads = _count(threads, "threads")
    if threads is not None and threads < 1:
        raise ValueError(f"threads must be at least 1, not {threads}")
    return threads


class Fit:
    """The results of one run: the figures rectfit-cli prints with --json, and its records.

    Made by :func:`fit`, :func:`fit_file`, :func:`fit_ellipse` and :func:`fit_many`, never
    directly. A Fit is immutable; it pickles (with the exact figures worked out so far), copies,
    compares equal to a Fit of the same run bit for bit, and hashes.

    Attributes
    ----------
    points : int
        The number of contour points.
    contour_area : float
        The contour's area as the run sums it.
    start_error2 : float
        The starting rectangle's type II error.
    moves : int
        The number of moves.
    type1, type2 : float
        The estimated type I error and the type II error as shown (0 for a negative one).
    type1_text, type2_text : str
        The same as the result fields show them.
    exact_type1 : float or None
        The share of the contour's area outside the final rectangle; None without a simple
        polygon.
    exact_type2 : float or None
        The share of the final rectangle's area outside the contour; None without a simple
        polygon or for a rectangle without area.
    rectangle : Rectangle
        The final rectangle in the coordinates of the points given.
    shifted_rectangle : Rectangle
        The final rectangle in the frame the run worked in, after the shift onto the axes.
    start_rectangle : Rectangle
        The starting rectangle (the contour's extremes), in the coordinates of the points given.
    shift : tuple of 2 floats
        (x, y) that the shift onto the axes subtracted; (0.0, 0.0) where nothing moved.
    edges : ndarray of int64
        The edge each move moved: 1 right, 2 left, 3 top, 4 bottom.
    records : Records
        The run record by record.
    warnings : tuple of RunWarning
        What the check after the run found that makes its figures misleading, in rectfit-cli's
        order; empty when they can be trusted. Each was issued once as a :class:`FitWarning`
        when the run was made.
    step, threshold : float
        The run's step and threshold.
    inputs : dict
        What the run ran on, as rectfit-cli's JSON member ``inputs``.

    Examples
    --------
    >>> fit = rectfit.fit_ellipse(5, 3, 10000, step=0.25, threshold=0.1)
    >>> fit.moves, fit.rectangle
    (8, Rectangle(xmin=-4.25, xmax=4.25, ymin=-2.75, ymax=2.75))
    """

    __slots__ = ("_native", "_inputs", "_optima", "_hash", "_angle", "_warnings")

    def __init__(self, native, inputs, angle=0.0):
        # The slots' own setters: object.__setattr__ would look each name up again.
        _set_native(self, native)
        # A maker of the inputs is called when they are first asked for.
        _set_inputs(self, inputs if callable(inputs) else dict(inputs))
        # _optima, _hash and _warnings are set when first needed, and _angle only for a turned
        # frame: for a small contour each attribute set here would cost a tenth of the run.
        if angle:
            object.__setattr__(self, "_angle", float(angle))

    def __setattr__(self, name, value):
        raise AttributeError(f"rectfit.Fit is immutable: cannot set {name}")

    def _optimum_cache(self):
        try:
            return self._optima
        except AttributeError:
            object.__setattr__(self, "_optima", {})
            return self._optima

    def _frame_angle(self):
        return getattr(self, "_angle", 0.0)

    def _input_dict(self):
        inputs = self._inputs
        if type(inputs) is tuple:
            # The compiled fit on an array keeps only (step, threshold), as they were given.
            inputs = _points_inputs(*inputs)
            object.__setattr__(self, "_inputs", inputs)
        elif callable(inputs):
            inputs = inputs()
            object.__setattr__(self, "_inputs", inputs)
        return inputs

    points = property(lambda self: self._native.points, doc="The number of contour points.")
    contour_area = property(lambda self: self._native.contour_area,
                            doc="The contour's area as the run sums it.")
    start_error2 = property(lambda self: self._native.start_error2,
                            doc="The starting rectangle's type II error.")
    moves = property(lambda self: self._native.moves, doc="The number of moves.")
    type1 = property(lambda self: self._native.type1, doc="The estimated type I error.")
    type2 = property(lambda self: self._native.type2,
                     doc="The estimated type II error as shown (0 for a negative one).")
    exact_type1 = property(
        lambda self: self._native.exact_type1,
        doc="The share of the contour's area outside the final rectangle; None without a "
            "simple polygon.")
    exact_type2 = property(
        lambda self: self._native.exact_type2,
        doc="The share of the final rectangle's area outside the contour; None without a "
            "simple polygon or for a rectangle without area.")
    rectangle = property(
        lambda self: Rectangle(*self._native.rectangle, angle=self._frame_angle()),
        doc="The final rectangle in the coordinates of the points given (at an angle: of the "
            "turned frame before its shift, with its corners in the points' coordinates).")
    angle = property(lambda self: self._frame_angle(),
                     doc="The frame's angle in degrees: the points were turned by minus it.")
    shifted_rectangle = property(
        lambda self: self._native.shifted_rectangle,
        doc="The final rectangle in the frame the run worked in, after the shift onto the axes.")
    shift = property(lambda self: self._native.shift,
                     doc="(x, y) that the shift onto the axes subtracted; (0.0, 0.0) where "
                         "nothing moved.")
    edges = property(lambda self: self._native.edges,
                     doc="The edge each move moved: 1 right, 2 left, 3 top, 4 bottom.")
    step = property(lambda self: self._input_dict()["step"], doc="The run's step.")
    threshold = property(lambda self: self._input_dict()["threshold"],
                         doc="The run's threshold.")

    @property
    def type1_text(self):
        """The estimated type I error as the result field shows it."""
        return _rectfit.result_text(self.type1)

    @property
    def type2_text(self):
        """The type II error as the result field shows it."""
        return _rectfit.result_text(self.type2)

    @property
    def start_rectangle(self):
        """The starting rectangle (the contour's extremes) in the coordinates of the points."""
        start, (x, y) = self._native.start_rectangle, self._native.shift
        return Rectangle(start.xmin + x, start.xmax + x, start.ymin + y, start.ymax + y,
                         angle=self._frame_angle())

    @property
    def records(self):
        """The run record by record, as :class:`Records`."""
        return Records(self)

    @property
    def warnings(self):
        """What the check after the run found, a tuple of :class:`RunWarning` (code, message);
        empty when the figures can be trusted."""
        try:
            return self._warnings
        except AttributeError:
            # Kept: each message's figures are written out afresh by the compiled module.
            found = tuple(RunWarning(code, message) for code, message in self._native.warnings)
            object.__setattr__(self, "_warnings", found)
            return found

    @property
    def inputs(self):
        """What the run ran on, as rectfit-cli's JSON member ``inputs`` (a fresh dict)."""
        return dict(self._input_dict())

    def optimum(self, step=None, threads=None):
        """The best rectangle that moves of `step` could reach from the starting rectangle.

        See :func:`rectfit.optimum`; the result is kept for the step and thread count, so
        asking again costs nothing.

        Parameters
        ----------
        step : float, optional
            The lattice's step; the run's own step when None.
        threads : int, optional
            The threads the search runs on, as rectfit-cli's ``--threads``; when None, one
            per 4 Mi entries of its area table, at most one per processor this process may
            run on. The figures agree across thread counts to
            their accuracy (the area table's sums fall into other chunks), not always to the
            last bit.

        Returns
        -------
        Optimum or None
            None where no lattice rectangle meets the threshold or the contour is no simple
            polygon.

        Raises
        ------
        ValueError
            For a step that is not a positive finite number, and fewer than 1 thread.
        TypeError
            For a step or thread count given as True or False, and a thread count that is
            no whole number.

        Examples
        --------
        >>> rectfit.fit_ellipse().optimum(threads=2).moves
        Moves(left=2, right=2, bottom=1, top=2)
        """
        threads = _thread_count(threads)
        key = (step, threads)
        optima = self._optimum_cache()
        found = optima.get(key, _NOT_FOUND)
        if found is _NOT_FOUND:
            found = Optimum._of(self._native.optimum(step, threads), self._frame_angle())
            optima[key] = found
        return found

    def to_dict(self):
        """The run as rectfit-cli --json prints it: the same members, names and values.

        Numbers are Python floats and ints, absent figures None; ``inputs`` says what the run
        ran on (``"source"`` is ``"ellipse"``, ``"file"`` or, for points given in Python, which
        rectfit-cli cannot take, ``"points"``).

        Returns
        -------
        dict

        Examples
        --------
        >>> d = rectfit.fit_ellipse().to_dict()
        >>> d["moves"], d["rectangle"]["xmax"], d["inputs"]["source"]
        (8, 4.25, 'ellipse')
        """
        members = {name: member(self) for name, member in _DICT_MEMBERS}
        if self._frame_angle():
            members["angle"] = self._frame_angle()
            members["corners"] = [list(c) for c in self.rectangle.corners]
        return members

    def plot(self, ax=None, *, optimum=None):
        """Draws the run as the picture does, with matplotlib.

        The contour as a closed black line, the starting rectangle in black, the final one in
        red and, when given, the best rectangle in green, in the coordinates of the points.

        Parameters
        ----------
        ax : matplotlib.axes.Axes, optional
            Where to draw; the current axes (``plt.gca()``) when None.
        optimum : Optimum, optional
            A best rectangle to draw beside the run's, e.g. ``fit.optimum()``.

        Returns
        -------
        matplotlib.axes.Axes
            The axes drawn on.

        Raises
        ------
        ImportError
            When matplotlib is not installed (Debian: python3-matplotlib).

        Examples
        --------
        >>> import matplotlib.pyplot as plt
        >>> figure, ax = plt.subplots()
        >>> fit = rectfit.fit_ellipse()
        >>> [line.get_label() for line in fit.plot(ax, optimum=fit.optimum()).lines]
        ['contour', 'start', 'final', 'best']
        """
        if ax is None:
            try:
                import matplotlib.pyplot as plt
            except ImportError as missing:
                raise _missing("matplotlib", "python3-matplotlib", "Fit.plot()") from missing
            ax = plt.gca()
        contour = self._native.contour + np.array(self._native.shift)
        if self._frame_angle():
            # The frame's points turned back into the points' own coordinates.
            turn = math.radians(self._frame_angle())
            c, s = math.cos(turn), math.sin(turn)
            contour = contour @ np.array([[c, s], [-s, c]])
        closed = np.vstack([contour, contour[:1]])
        ax.plot(closed[:, 0], closed[:, 1], color="black", lw=0.8, label="contour")
        drawn = [(self.start_rectangle, "black", "start"), (self.rectangle, "red", "final")]
        if optimum is not None:
            drawn.append((optimum.rectangle, "green", "best"))
        for r, color, label in drawn:
            ring = list(r.corners) + [r.corners[0]]
            ax.plot([x for x, _ in ring], [y for _, y in ring], color=color, lw=1.2, label=label)
        ax.set_aspect("equal", adjustable="datalim")
        return ax

    def _saved(self):
        return self._native.saved(False)

    def __eq__(self, other):
        if not isinstance(other, Fit):
            return NotImplemented
        return (_bits(tuple(sorted(self._input_dict().items())))
                == _bits(tuple(sorted(other._input_dict().items())))
                and _bits(self._frame_angle()) == _bits(other._frame_angle())
                and self._saved() == other._saved())

    def __hash__(self):
        if getattr(self, "_hash", None) is None:
            object.__setattr__(self, "_hash", hash((self._saved(), self._frame_angle(),
                                                    tuple(sorted(self._input_dict().items())))))
        return self._hash

    def __reduce__(self):
        return (_load_fit, (self._native.saved(True), self._input_dict(), self._optimum_cache(),
                            self._frame_angle()))

    def __copy__(self):
        return self

    def __deepcopy__(self, memo):
        return self

    def __repr__(self):
        return repr(self._native)


Fit.__module__ = "rectfit"
_set_native, _set_inputs = Fit._native.__set__, Fit._inputs.__set__
_rectfit.set_fit_class(Fit)


def _points_inputs(step, threshold):
    """The inputs of a run on points, as rectfit-cli's JSON member inputs: the numbers, and
    their shortest texts as the ones given."""
    step, threshold = float(step), float(threshold)
    return {"source": "points", "step": step, "step_text": _rectfit.number_text(step),
            "threshold": threshold, "threshold_text": _rectfit.number_text(threshold),
            "locale": "C"}


def _load_fit(saved, inputs, optima, angle=0.0):
    """The Fit that Fit.__reduce__ saved."""
    fit = Fit(_rectfit.load_fit(saved), inputs, angle)
    fit._optimum_cache().update(optima)
    return fit


def _sides(rectangle):
    return dict(zip(_SIDES, rectangle))


# The version of the layout of rectfit-cli's JSON ("schema" in docs/rectfit-cli.schema.json).
_JSON_SCHEMA = 1


def _one_byte_replaced(error):
    """Each byte that is no UTF-8 becomes one U+FFFD, as rectfit-cli writes such a name."""
    return "\ufffd", error.start + 1


codecs.register_error("rectfit.replace_byte", _one_byte_replaced)


def _json_name(name):
    """A file name as rectfit-cli's JSON writes it: the text where its bytes are UTF-8, else
    {"text": the text with U+FFFD for each byte that is not, "bytes": the bytes in base64}."""
    raw = os.fsencode(name)
    try:
        return raw.decode("utf-8")
    except UnicodeDecodeError:
        return {"text": raw.decode("utf-8", "rectfit.replace_byte"),
                "bytes": base64.b64encode(raw).decode("ascii")}


def _json_inputs(inputs):
    if inputs.get("source") == "file":
        inputs["file"] = _json_name(inputs["file"])
    return inputs


# The members of Fit.to_dict(), in the order rectfit-cli --json prints them: a member the JSON
# gains is added here, and the test against rectfit-cli's own output names any left out.
_DICT_MEMBERS = (
    ("schema", lambda fit: _JSON_SCHEMA),
    ("version", lambda fit: _rectfit.__version__),
    ("points", lambda fit: fit.points),
    ("contour_area", lambda fit: fit.contour_area),
    ("start_error2", lambda fit: fit.start_error2),
    ("moves", lambda fit: fit.moves),
    ("type1", lambda fit: fit.type1),
    ("type2", lambda fit: fit.type2),
    ("exact_type1", lambda fit: fit.exact_type1),
    ("exact_type2", lambda fit: fit.exact_type2),
    ("type1_text", lambda fit: fit.type1_text),
    ("type2_text", lambda fit: fit.type2_text),
    ("rectangle", lambda fit: _sides(fit.shifted_rectangle)),
    ("edges", lambda fit: fit.edges.tolist()),
    ("shift", lambda fit: dict(zip(("x", "y"), fit.shift))),
    ("input_rectangle", lambda fit: _sides(fit.rectangle)),
    ("warnings", lambda fit: [{"code": w.code, "message": w.message} for w in fit.warnings]),
    ("inputs", lambda fit: _json_inputs(fit.inputs)),
)
