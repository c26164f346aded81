"""The geometry libraries' shapes run as the (N, 2) array they stand for, and rectangles are
read in every order those libraries write them, never guessed."""

import numpy as np
import pytest

import rectfit

shapely_geometry = pytest.importorskip("shapely.geometry")
skimage_data = pytest.importorskip("skimage.data")
skimage_measure = pytest.importorskip("skimage.measure")


def traced_coin():
    """The longest closed outline (its first point repeated) that scikit-image traces in its
    coins picture, x and y in pixels, moved far from the origin as map coordinates are."""
    contours = skimage_measure.find_contours(skimage_data.coins(), 100)
    rows_cols = max((c for c in contours if np.array_equal(c[0], c[-1])), key=len)
    return rows_cols[:, ::-1] + (350000.0, 5800000.0)


COIN = traced_coin()
OPEN = COIN[:-1]


class GeoInterface:
    """Any object that hands over its geometry as __geo_interface__, as GeoPandas' and
    Fiona's do."""

    def __init__(self, mapping):
        self.__geo_interface__ = mapping


def polygon_mapping(points):
    return {"type": "Polygon", "coordinates": [[tuple(p) for p in points]]}


# (how the contour is handed in, close=, the (N, 2) array it must run as).
SPELLINGS = {
    "array": (lambda: COIN, False, COIN),
    "Shapely Polygon": (lambda: shapely_geometry.Polygon(COIN), False, COIN),
    "Shapely LinearRing": (lambda: shapely_geometry.LinearRing(COIN), False, COIN),
    "Shapely Polygon with z": (
        lambda: shapely_geometry.Polygon(np.column_stack([COIN, np.ones(len(COIN))])), False,
        COIN),
    "__geo_interface__ Polygon": (lambda: GeoInterface(polygon_mapping(COIN)), False, COIN),
    "__geo_interface__ Feature": (
        lambda: GeoInterface({"type": "Feature", "properties": {},
                              "geometry": polygon_mapping(COIN)}), False, COIN),
    # As json.load, shapely.geometry.mapping and a layer's __geo_interface__["features"] give them.
    "GeoJSON Polygon mapping": (lambda: polygon_mapping(COIN), False, COIN),
    "GeoJSON Feature mapping": (
        lambda: {"type": "Feature", "properties": {}, "geometry": polygon_mapping(COIN)}, False,
        COIN),
    "OpenCV (N, 1, 2)": (lambda: COIN.reshape(-1, 1, 2), False, COIN),
    "open, closed by close=True": (lambda: OPEN, True, COIN),
    "open list, closed by close=True": (lambda: OPEN.tolist(), True, COIN),
    "closed, close=True adds nothing": (lambda: COIN, True, COIN),
    "open, left open": (lambda: OPEN, False, OPEN),
    "OpenCV, open, close=True": (lambda: OPEN.reshape(-1, 1, 2), True, COIN),
}


@pytest.mark.parametrize("hand_in, close, points", SPELLINGS.values(), ids=SPELLINGS.keys())
def test_every_spelling_runs_as_its_array(hand_in, close, points):
    expected = rectfit.fit(points, 2.0, 0.1)
    assert rectfit.fit(hand_in(), 2.0, 0.1, close=close) == expected
    box = rectfit.Rectangle(350150.0, 350250.0, 5800050.0, 5800200.0)
    assert rectfit.exact_errors(hand_in(), box, close=close) == rectfit.exact_errors(points, box)


def test_an_optimum_takes_a_shape_as_a_run_with_the_defaults():
    polygon = shapely_geometry.Polygon(COIN)
    assert rectfit.optimum(polygon, 4.0) == rectfit.fit(COIN).optimum(4.0)


def test_opencvs_own_contours_run_closed():
    cv2 = pytest.importorskip("cv2")
    mask = (skimage_data.coins() > 100).astype(np.uint8)
    contours, _ = cv2.findContours(mask, cv2.RETR_EXTERNAL, cv2.CHAIN_APPROX_NONE)
    contour = max(contours, key=len)
    assert contour.dtype == np.int32 and contour.shape[1:] == (1, 2)
    as_points = np.vstack([contour[:, 0], contour[:1, 0]]).astype(np.float64)
    assert rectfit.fit(contour, 1.0, 0.1, close=True) == rectfit.fit(as_points, 1.0, 0.1)
    # OpenCV's bounding rectangle counts pixels, so it is one wider and higher than the extremes.
    x, y, w, h = cv2.boundingRect(contour)
    start = rectfit.fit(contour, 1.0, 0.1, close=True).start_rectangle
    assert start.as_xywh() == (x, y, w - 1, h - 1)


# (the shape, the exception, part of its message).
REFUSED_SHAPES = {
    "line string": (lambda: shapely_geometry.LineString([(0, 0), (1, 1)]), TypeError,
                    "LineString"),
    "empty polygon": (lambda: shapely_geometry.Polygon(), ValueError, "at least one point"),
    "__geo_interface__ Point": (lambda: GeoInterface({"type": "Point", "coordinates": (0, 0)}),
                                TypeError, "Point"),
}


@pytest.mark.parametrize("shape, error, message", REFUSED_SHAPES.values(),
                         ids=REFUSED_SHAPES.keys())
def test_shapes_that_are_no_contour_are_refused(shape, error, message):
    with pytest.raises(error, match=message):
        rectfit.fit(shape())


BOX = rectfit.Rectangle(1.25, 4.5, 2.0, 3.75)
SQUARE = [[0, 0], [4, 0], [4, 4], [0, 4]]


class BoxInterface:
    __geo_interface__ = BOX.__geo_interface__


# (the rectangle in another spelling).
RECTANGLE_SPELLINGS = {
    "Rectangle": lambda: BOX,
    "Shapely's bounds": lambda: rectfit.Rectangle.from_bounds((1.25, 2.0, 4.5, 3.75)),
    "OpenCV's x, y, w, h": lambda: rectfit.Rectangle.from_xywh((1.25, 2.0, 3.25, 1.75)),
    "rectfit-cli's JSON": lambda: {"xmin": 1.25, "xmax": 4.5, "ymin": 2.0, "ymax": 3.75},
    "Shapely box": lambda: shapely_geometry.box(1.25, 2.0, 4.5, 3.75),
    "Shapely box, clockwise": lambda: shapely_geometry.box(1.25, 2.0, 4.5, 3.75, ccw=False),
    "Rectangle.to_shapely()": lambda: BOX.to_shapely(),
    "__geo_interface__": lambda: BoxInterface(),
}


@pytest.mark.parametrize("spelling", RECTANGLE_SPELLINGS.values(),
                         ids=RECTANGLE_SPELLINGS.keys())
def test_every_rectangle_spelling_gives_the_same_figures(spelling):
    assert rectfit.exact_errors(SQUARE, spelling()) == rectfit.exact_errors(SQUARE, BOX)


# (the rectangle, part of the message).
REFUSED_RECTANGLES = {
    "four bare numbers": ((1.25, 4.5, 2.0, 3.75), "Rectangle.from_bounds"),
    "Shapely's bounds as they come": (shapely_geometry.box(1, 2, 3, 4).bounds, "OpenCV"),
    "a list": ([1, 2, 3, 4], "four bare numbers"),
    "a records row": (np.array([1.0, 2.0, 3.0, 4.0]), "four bare numbers"),
    "a polygon not a rectangle": (shapely_geometry.Polygon([(0, 0), (1, 0), (0, 1)]),
                                  "axis-parallel"),
    "a rotated square": (shapely_geometry.Polygon([(1, 0), (2, 1), (1, 2), (0, 1)]),
                         "axis-parallel"),
    "a mapping short of ymax": ({"xmin": 0, "xmax": 1, "ymin": 0}, "ymax missing"),
}


@pytest.mark.parametrize("rectangle, message", REFUSED_RECTANGLES.values(),
                         ids=REFUSED_RECTANGLES.keys())
def test_rectangles_that_could_be_misread_are_refused(rectangle, message):
    with pytest.raises(ValueError, match=message):
        rectfit.exact_errors(SQUARE, rectangle)


def test_a_rectangle_in_the_other_libraries_orders():
    assert BOX.bounds == (1.25, 2.0, 4.5, 3.75)
    assert (BOX.width, BOX.height, BOX.area) == (3.25, 1.75, 3.25 * 1.75)
    assert BOX.as_xywh() == (1.25, 2.0, 3.25, 1.75)
    assert rectfit.Rectangle.from_bounds(BOX.bounds) == BOX
    assert rectfit.Rectangle.from_xywh(BOX.as_xywh()) == BOX
    polygon = BOX.to_shapely()
    assert polygon.bounds == BOX.bounds and polygon.area == BOX.area
    assert shapely_geometry.shape(BOX).equals(polygon)
    # The run's rectangle drawn with Shapely covers what the exact figures say it covers.
    fit = rectfit.fit(COIN, 2.0, 0.1)
    coin = shapely_geometry.Polygon(COIN)
    box = fit.rectangle.to_shapely()
    assert coin.difference(box).area / coin.area == pytest.approx(fit.exact_type1, rel=1e-9)
    assert box.difference(coin).area / box.area == pytest.approx(fit.exact_type2, rel=1e-9)
