"""read_contour's formats on shapes nobody here made, their faults, and the optimum's threads."""

import json
import pathlib

import numpy as np
import pytest
import shapely.geometry
import shapely.wkt
import skimage.data
import skimage.measure

import rectfit
from conftest import run_cli


def traced_horse():
    """The outline of skimage's horse, far from the origin, as find_contours traces it: a closed
    ring whose last point repeats its first."""
    contours = skimage.measure.find_contours(skimage.data.horse().astype(float), 0.5)
    ring = max(contours, key=len)[:, ::-1] * (1, -1) + (4.0e5, 7.0e4)
    assert (ring[0] == ring[-1]).all()
    return ring


def test_every_format_reads_the_points_it_was_written_with(tmp_path):
    ring = traced_horse()
    points = ring  # every format keeps the closing point: the run needs the closing segment
    # A small square hole inside the horse: the readers keep the exterior as the run's ring.
    inside = shapely.geometry.Polygon(ring).representative_point()
    hole = shapely.geometry.box(inside.x - 2, inside.y - 2, inside.x + 2, inside.y + 2)
    polygon = shapely.geometry.Polygon(ring, [hole.exterior.coords[::-1]])
    assert polygon.is_valid
    files = {
        "horse.wkt": shapely.wkt.dumps(polygon),
        "horse.geojson": json.dumps({"type": "FeatureCollection", "features": [
            {"type": "Feature", "properties": {}, "geometry": shapely.geometry.mapping(polygon)}]}),
        "horse.csv": "\ufeffcolour;x;y\n" + "".join(f"red;{x!r};{y!r}\n" for x, y in points),
        "horse.txt": "".join(f"{x!r} {y!r}\n" for x, y in points),
    }
    for name, text in files.items():
        (tmp_path / name).write_text(text, encoding="utf-8")
        read = rectfit.read_contour(tmp_path / name)
        assert read.shape == points.shape, name
        assert (read == points).all(), name

    # rectfit-cli reads the same points: its run is the module's run on them.
    done = run_cli("--json", str(tmp_path / "horse.geojson"), "-s", "2", "-t", "0.05")
    assert done.returncode == 0, done.stderr
    result = json.loads(done.stdout)
    fit = rectfit.fit(points, 2.0, 0.05)
    assert (result["moves"], result["type1"], result["type2"]) == (fit.moves, fit.type1, fit.type2)


@pytest.mark.parametrize("name, text, options, line, piece", [
    ("bad.csv", "x,y\n0,0\n1,oops\n", {}, 3, "Invalid numeric input: 'oops' in column y"),
    ("bad.wkt", "POLYGON ((0 0,\n1 1,\n2))", {}, 3, "a position of x and y expected"),
    ("multi.json", '{"type": "MultiPolygon", "coordinates": [[[[0,0],[1,0],[1,1]]]]}',
     {"part": 1}, None, "part 1 of a shape of 1 part (0 to 0)"),
    ("feature.geojson", '{"type": "Polygon", "coordinates": [[[0,0],[1,0],[1,1]]]}',
     {"feature": 1}, 1, "feature picks a feature of a FeatureCollection"),
    ("deep.geojson", '{"type": "Polygon",\n"coordinates": ' + "[" * 70000 + "]" * 70000 + "}", {},
     2, "a number expected, found an array: a Polygon's coordinates nest 3 arrays deep"),
    ("part.csv", "0,0\n1,0\n1,1\n", {"part": 0}, None,
     "part picks a part of a WKT or GeoJSON shape; a CSV file holds one ring"),
    ("shape.txt", "POLYGON ((0 0, 1 0, 1 1))", {"format": "xy"}, 1, "Invalid numeric input"),
])
def test_a_fault_names_the_file_its_line_and_the_layout(tmp_path, name, text, options, line,
                                                           piece):
    path = tmp_path / name
    path.write_text(text)
    with pytest.raises(ValueError) as raised:
        rectfit.read_contour(path, **options)
    assert piece in str(raised.value)
    assert raised.value.filename == str(path)
    assert raised.value.lineno == line
    # A fault of the text names the layout expected; one of the choice of a part does not.
    if line is not None and not name.endswith(".txt"):
        assert "expected " in str(raised.value)


def test_an_unknown_format_is_refused(tmp_path):
    with pytest.raises(ValueError, match="format must be one of xy|csv|wkt|geojson|auto"):
        rectfit.read_contour(tmp_path / "a.shp", format="shp")


def test_the_optimum_takes_a_thread_count():
    fit = rectfit.fit_ellipse(5, 3, 400, 0.1, 0.05)
    one, many, usable = fit.optimum(threads=1), rectfit.optimum(fit, threads=5), fit.optimum()
    assert one.rectangle == many.rectangle == usable.rectangle
    # The area table's sums fall into other chunks on other thread counts: the figures agree to
    # their accuracy, not always to the last bit.
    assert one.exact_type1 == pytest.approx(many.exact_type1, rel=1e-12, abs=1e-13)
    for wrong in (0, -2):
        with pytest.raises(ValueError, match="threads must be at least 1"):
            fit.optimum(threads=wrong)


SAMPLE_LAYERS = {
    "naturalearth_lowres": lambda geopandas: geopandas.datasets.get_path("naturalearth_lowres"),
    "nybb": lambda geopandas: geopandas.datasets.get_path("nybb"),
    "nc": lambda geopandas: "/usr/lib/R/site-library/sf/gpkg/nc.gpkg",
}


@pytest.mark.parametrize("layer", sorted(SAMPLE_LAYERS))
def test_the_sample_layers_read_as_geopandas_reads_them(tmp_path, layer):
    """Debian's sample layers, written as GeoJSON by GeoPandas: every feature reads, MultiPolygons
    whole, the greedy's ring by default the exterior of the largest part, each part by part=."""
    geopandas = pytest.importorskip("geopandas")
    source = SAMPLE_LAYERS[layer](geopandas)
    if not pathlib.Path(source.removeprefix("zip://")).exists():
        pytest.skip(f"{source} is not installed")
    path = tmp_path / f"{layer}.geojson"
    geopandas.read_file(source).to_file(path, driver="GeoJSON")
    for index, geometry in enumerate(geopandas.read_file(path).geometry):
        polygons = list(geometry.geoms) if geometry.geom_type == "MultiPolygon" else [geometry]
        exteriors = [np.asarray(polygon.exterior.coords)[:, :2] for polygon in polygons]
        largest = max(range(len(polygons)),
                      key=lambda k: shapely.geometry.Polygon(polygons[k].exterior).area)
        assert (rectfit.read_contour(path, feature=index) == exteriors[largest]).all(), index
        for part, exterior in enumerate(exteriors):
            assert (rectfit.read_contour(path, feature=index, part=part) == exterior).all(), index
