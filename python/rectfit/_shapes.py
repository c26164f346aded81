"""The shapes rectfit takes in (private: the public names and their types are rectfit's): points as NumPy, Shapely, GeoJSON-like objects and OpenCV give
them, and rectangles in the orders those libraries use."""

import sys
from collections.abc import Mapping

import numpy as np

from ._values import Rectangle

_SIDES = ("xmin", "xmax", "ymin", "ymax")

_ACCEPTED_POINTS = ("an (N, 2) array-like of x and y, an OpenCV contour of shape (N, 1, 2), a "
                   "Shapely Polygon or LinearRing, or a GeoJSON Polygon: a mapping or an "
                   "object's __geo_interface__")

_RECTANGLE_SPELLINGS = ("rectfit.Rectangle(xmin, xmax, ymin, ymax), "
                       "rectfit.Rectangle.from_bounds((minx, miny, maxx, maxy)) for Shapely's "
                       "bounds, rectfit.Rectangle.from_xywh((x, y, w, h)) for OpenCV's, a "
                       "mapping with xmin, xmax, ymin and ymax (rectfit-cli's JSON), or an "
                       "axis-parallel Shapely box")


def _geo_interface_of(shape):
    """The GeoJSON mapping a shape hands over: its __geo_interface__, or the shape itself where
    it is one (json.load's, shapely.geometry.mapping's); None for anything else. A mapping
    without "type" is refused here, before NumPy reads its keys as points."""
    if not isinstance(shape, np.ndarray) and hasattr(shape, "__geo_interface__"):
        return shape.__geo_interface__
    if isinstance(shape, Mapping):
        if "type" not in shape:
            raise TypeError(f"points must be {_ACCEPTED_POINTS}; this mapping has no 'type' "
                            f"member: it is no GeoJSON geometry")
        return shape
    return None


def _geo_member(geometry, name):
    """A member of a __geo_interface__ mapping, refused with a sentence of ours where the
    mapping is none or lacks it."""
    if not isinstance(geometry, Mapping):
        raise TypeError(f"points must be {_ACCEPTED_POINTS}; this __geo_interface__ is a "
                        f"{type(geometry).__name__}, not a GeoJSON mapping")
    if name not in geometry:
        raise ValueError(f"this __geo_interface__ has no {name!r} member: it is no GeoJSON "
                         f"geometry")
    return geometry[name]


def _ring_of_geo_interface(shape):
    """The exterior ring's coordinates of a GeoJSON-like Polygon (or Feature of one)."""
    geometry = _geo_interface_of(shape)
    if _geo_member(geometry, "type") == "Feature":
        geometry = _geo_member(geometry, "geometry") or {"type": None}
    kind = _geo_member(geometry, "type")
    if kind == "LinearRing":
        return _geo_member(geometry, "coordinates")
    if kind != "Polygon":
        raise TypeError(f"points must be {_ACCEPTED_POINTS}; this __geo_interface__ is a {kind}")
    rings = _geo_member(geometry, "coordinates")
    if isinstance(rings, (str, bytes, Mapping)) or not hasattr(rings, "__len__"):
        raise ValueError(f"a Polygon's coordinates must be a list of rings, not "
                         f"{type(rings).__name__}")
    if len(rings) == 0:
        raise ValueError("points must hold at least one point: the polygon is empty")
    if len(rings) > 1:
        raise ValueError("a polygon with holes is not one closed contour: give its exterior "
                         "ring to approximate its outline")
    return rings[0]


def _rings_of(coordinates, kind):
    """A GeoJSON geometry's list of rings (or of polygons), refused with a sentence of ours where
    it is no list."""
    if isinstance(coordinates, (str, bytes, Mapping)) or not hasattr(coordinates, "__len__"):
        raise ValueError(f"a {kind}'s coordinates must be a list of rings, not "
                         f"{type(coordinates).__name__}")
    return coordinates


def _ring_array(ring):
    """One ring's coordinates as a float64 (N, 2) array, without z."""
    array = np.asarray(ring, dtype=np.float64)
    if array.ndim == 1 and array.size == 0:
        array = array.reshape(0, 2)
    return _in_the_plane(array)


def _parts_of(shape):
    """A polygon's or multi-polygon's parts as the compiled module takes them: a list of parts,
    each a list of rings (the exterior first), each an (N, 2) array; None for anything that is
    not a polygon (points, rings, OpenCV contours)."""
    _refuse_layers(shape)
    if hasattr(shape, "geom_type") and hasattr(shape, "is_empty"):
        kind = shape.geom_type
        if kind not in ("Polygon", "MultiPolygon"):
            return None
        if shape.is_empty:
            raise ValueError("points must hold at least one point: the shape is empty")
        polygons = [shape] if kind == "Polygon" else list(shape.geoms)
        return [[_ring_array(p.exterior.coords)] + [_ring_array(r.coords) for r in p.interiors]
                for p in polygons]
    if _geo_interface_of(shape) is not None:
        geometry = _geo_interface_of(shape)
        if _geo_member(geometry, "type") == "Feature":
            geometry = _geo_member(geometry, "geometry") or {"type": None}
        kind = _geo_member(geometry, "type")
        if kind == "Polygon":
            polygons = [_rings_of(_geo_member(geometry, "coordinates"), kind)]
        elif kind == "MultiPolygon":
            polygons = [_rings_of(rings, kind)
                        for rings in _rings_of(_geo_member(geometry, "coordinates"), kind)]
        else:
            return None
        if not polygons or any(len(rings) == 0 for rings in polygons):
            raise ValueError("points must hold at least one point: the polygon is empty")
        return [[_ring_array(ring) for ring in rings] for rings in polygons]
    return None


def _is_one_ring(parts):
    """Whether a shape's parts are a single ring, which runs as a contour does."""
    return parts is not None and len(parts) == 1 and len(parts[0]) == 1


def _shapely_coordinates(shape):
    """The coordinates of a Shapely Polygon's exterior or a LinearRing, without copying twice."""
    if shape.is_empty:
        raise ValueError("points must hold at least one point: the shape is empty")
    kind = shape.geom_type
    if kind == "Polygon":
        if len(shape.interiors) > 0:
            raise ValueError("a polygon with holes is not one closed contour: give "
                             "polygon.exterior to approximate its outline")
        shape = shape.exterior
    elif kind != "LinearRing":
        raise TypeError(f"points must be {_ACCEPTED_POINTS}, not a Shapely {kind}")
    return np.asarray(shape.coords)


def _refuse_layers(points):
    """A GeoSeries or GeoDataFrame is a layer of geometries, not one contour."""
    kind = type(points).__name__
    if kind in ("GeoSeries", "GeoDataFrame") and type(points).__module__.startswith("geopandas"):
        package = sys.modules[__package__]
        layer = ("rectfit.fit_layer(layer)" if hasattr(package, "fit_layer")
                 else "rectfit.fit_many(list(layer.geometry))")
        raise TypeError(f"points must be one geometry, not a {kind}: pass one of its geometries "
                        f"(layer.geometry.iloc[i]), or fit the whole layer with {layer}")


def _refuse_non_numbers(array):
    """An object array holds numbers only: a text (even '0_0', which float() reads), bytes or a
    boolean is no coordinate."""
    for value in array.flat:
        if isinstance(value, (str, bytes, bool, np.bool_)):
            raise TypeError(f"points must be real numbers, not {type(value).__name__} "
                            f"{value!r}")


def _coordinates(points):
    """The points as an array as given (dtype kept), before the module checks and converts it."""
    _refuse_layers(points)
    if isinstance(points, np.ndarray):
        array = points
    elif hasattr(points, "geom_type") and hasattr(points, "is_empty"):
        return _in_the_plane(_shapely_coordinates(points))
    elif _geo_interface_of(points) is not None:
        array = np.asarray(_ring_of_geo_interface(points), dtype=np.float64)
        if array.ndim == 1 and array.size == 0:
            array = array.reshape(0, 2)
        return _in_the_plane(array)
    else:
        array = np.asarray(points)
    if array.ndim == 3 and array.shape[1:] == (1, 2):
        # OpenCV's contours: one point per row, each in a row of its own.
        array = array[:, 0, :]
    if array.dtype == object:
        _refuse_non_numbers(array)
    return array


def _in_the_plane(array):
    """Shapely's and GeoJSON's coordinates without z, where they have it: the run is in the
    plane."""
    return array[:, :2] if array.ndim == 2 and array.shape[1] == 3 else array


def _points_of(points, close):
    """The points as the module takes them, the first appended where `close` asks for it."""
    array = _coordinates(points)
    if close and array.ndim == 2 and len(array) > 1 and not np.array_equal(array[0], array[-1]):
        array = np.concatenate([array, array[:1]])
    return array


def _box_of_ring(ring):
    """The Rectangle of a ring that traces an axis-parallel rectangle, or None."""
    corners = np.asarray(ring, dtype=np.float64)
    if corners.ndim != 2 or corners.shape[1] < 2 or len(corners) < 4:
        return None
    x, y = corners[:, 0], corners[:, 1]
    xmin, xmax, ymin, ymax = x.min(), x.max(), y.min(), y.max()
    at_corners = np.all((x == xmin) | (x == xmax)) and np.all((y == ymin) | (y == ymax))
    edges_upright = np.all((np.diff(x) == 0) | (np.diff(y) == 0))
    if not (at_corners and edges_upright):
        return None
    return Rectangle(float(xmin), float(xmax), float(ymin), float(ymax))


def _rectangle_of(rectangle):
    """The Rectangle meant by any of the spellings the module takes; refuses what could be
    several."""
    if isinstance(rectangle, Rectangle):
        return rectangle
    if isinstance(rectangle, Mapping):
        missing = [side for side in _SIDES if side not in rectangle]
        if missing:
            raise ValueError(f"a rectangle mapping needs xmin, xmax, ymin and ymax; "
                             f"{', '.join(missing)} missing")
        return Rectangle(*(rectangle[side] for side in _SIDES))
    if hasattr(rectangle, "__geo_interface__"):
        geometry = rectangle.__geo_interface__
        rings = geometry.get("coordinates") if geometry.get("type") == "Polygon" else None
        box = _box_of_ring(rings[0]) if rings and len(rings) == 1 else None
        if box is None:
            raise ValueError(f"a shape given as a rectangle must be an axis-parallel rectangle; "
                             f"rectangle must be {_RECTANGLE_SPELLINGS}")
        return box
    if isinstance(rectangle, (tuple, list, np.ndarray)) and len(rectangle) == 4:
        raise ValueError(f"rectangle {tuple(rectangle)!r} is four bare numbers, which read "
                         f"differently as (xmin, xmax, ymin, ymax), as Shapely's bounds "
                         f"(minx, miny, maxx, maxy) and as OpenCV's (x, y, w, h); give "
                         f"{_RECTANGLE_SPELLINGS}")
    raise ValueError(f"rectangle must be {_RECTANGLE_SPELLINGS}, not {rectangle!r}")
