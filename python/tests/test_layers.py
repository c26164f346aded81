"""Shapes with holes and parts, and layers: each case runs in a fresh interpreter, in the order a
user's program would, on shapes as Shapely and GeoPandas hand them over, judged by Shapely's
(GEOS's) intersection areas and a brute force over the lattice."""

import json
import os
import pathlib
import subprocess
import sys
import textwrap

import pytest

NC_GPKG = pathlib.Path("/usr/lib/R/site-library/sf/gpkg/nc.gpkg")


def fresh(program):
    """What `program` prints as JSON, run by a fresh interpreter."""
    done = subprocess.run([sys.executable, "-c", textwrap.dedent(program)], capture_output=True,
                          text=True, env=dict(os.environ), check=False, timeout=600)
    assert done.returncode == 0, done.stderr
    return json.loads(done.stdout.splitlines()[-1])


# The brute force: every rectangle of the lattice of `step` on the shape's bounds, clipped by
# Shapely; the least type I error within the threshold, the threshold widened both ways by a
# margin for the roundings at the bound.
BRUTE_FORCE = """
import shapely.geometry
def brute(shape, step, threshold, margin=1e-9):
    minx, miny, maxx, maxy = shape.bounds
    xs = [minx + i * step for i in range(int((maxx - minx) / step) + 2) if minx + i * step < maxx]
    rs = [maxx - j * step for j in range(int((maxx - minx) / step) + 2) if maxx - j * step > minx]
    ys = [miny + k * step for k in range(int((maxy - miny) / step) + 2) if miny + k * step < maxy]
    ts = [maxy - l * step for l in range(int((maxy - miny) / step) + 2) if maxy - l * step > miny]
    strict = loose = None
    for left in xs:
        for right in rs:
            if right - left < 1e-6 * step: continue
            for bottom in ys:
                for top in ts:
                    if top - bottom < 1e-6 * step: continue
                    box = shapely.geometry.box(left, bottom, right, top)
                    inside = shape.intersection(box).area
                    type1 = (shape.area - inside) / shape.area
                    type2 = (box.area - inside) / box.area
                    if type2 <= threshold - margin and (strict is None or type1 < strict):
                        strict = type1
                    if type2 <= threshold + margin and (loose is None or type1 < loose):
                        loose = type1
    return strict, loose
"""


def test_holes_and_parts_are_measured_whole_as_geos_measures_them():
    found = fresh("""
        import json, shapely.geometry as g, rectfit
        lake = g.Polygon([(0, 0), (10, 0), (10, 8), (0, 8)],
                         [[(2, 2), (5, 2), (5, 5), (2, 5)], [(6, 1), (9, 1), (8, 6)]])
        islands = g.MultiPolygon([lake, g.box(20, 0, 24, 3),
                                  g.Point(30, 4).buffer(2, 16)])
        far = g.MultiPolygon([g.Polygon([(x + 5e6, y - 3e6) for x, y in p.exterior.coords],
                                        [[(x + 5e6, y - 3e6) for x, y in r.coords]
                                         for r in p.interiors]) for p in islands.geoms])
        rows = []
        for shape in (lake, islands, far, {"type": "Feature", "geometry": islands.__geo_interface__}):
            geometry = g.shape(shape["geometry"]) if isinstance(shape, dict) else shape
            class Given:
                __geo_interface__ = shape if isinstance(shape, dict) else None
            hand = Given() if isinstance(shape, dict) else shape
            minx, miny, maxx, maxy = geometry.bounds
            for f in (0.1, 0.3, 0.55):
                box = rectfit.Rectangle(minx + f * (maxx - minx), maxx - f / 3 * (maxx - minx),
                                        miny + f / 2 * (maxy - miny), maxy)
                inside = geometry.intersection(box.to_shapely()).area
                rows.append([rectfit.exact_errors(hand, box),
                             [(geometry.area - inside) / geometry.area,
                              (box.area - inside) / box.area]])
        print(json.dumps(rows))
    """)
    for (type1, type2), (judge1, judge2) in found:
        assert type1 == pytest.approx(judge1, abs=1e-9)
        assert type2 == pytest.approx(judge2, abs=1e-9)


# (the shape as a user builds it, the validity GEOS gives it, the reason rectfit gives).
INVALID_SHAPES = {
    "hole outside its shell": "g.Polygon([(0, 0), (4, 0), (4, 4), (0, 4)], "
                              "[[(5, 5), (6, 5), (6, 6)]])",
    "overlapping parts": "g.MultiPolygon([g.box(0, 0, 4, 4), g.box(2, 2, 6, 6)])",
    "bow tie beside a square": "g.MultiPolygon([g.Polygon([(0, 0), (4, 4), (4, 0), (0, 4)]), "
                               "g.box(9, 9, 10, 10)])",
}


@pytest.mark.parametrize("shape", INVALID_SHAPES.values(), ids=INVALID_SHAPES.keys())
def test_an_invalid_shape_is_refused_as_geos_refuses_it(shape):
    found = fresh(f"""
        import json, shapely.geometry as g, rectfit
        shape = {shape}
        try:
            rectfit.exact_errors(shape, rectfit.Rectangle(0, 1, 0, 1))
            refused = None
        except ValueError as error:
            refused = str(error)
        print(json.dumps([shape.is_valid, refused]))
    """)
    valid, refused = found
    assert not valid
    assert refused is not None and refused.startswith("Invalid shape: ") and " at (" in refused


def test_the_greedy_takes_one_ring_warns_and_is_measured_whole():
    found = fresh("""
        import json, warnings, shapely.geometry as g, rectfit
        shape = g.MultiPolygon([g.Polygon([(0, 0), (10, 0), (10, 10), (0, 10)],
                                          [[(3, 3), (7, 3), (7, 7), (3, 7)]]),
                                g.box(12, 0, 13, 2)])
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            run = rectfit.fit(shape, lines=40)
            other = rectfit.fit(shape, lines=40, part=1)
        inside = shape.intersection(run.rectangle.to_shapely()).area
        print(json.dumps({
            "codes": [str(w.message).split(":")[0] for w in caught],
            "start": list(run.start_rectangle), "other": list(other.start_rectangle),
            "exact": [run.exact_type1, run.exact_type2],
            "judge": [(shape.area - inside) / shape.area,
                      (run.rectangle.area - inside) / run.rectangle.area],
            "step": run.to_dict()["inputs"]["step"]}))
    """)
    assert found["codes"].count("part-of-shape") == 2
    assert found["start"] == [0, 10, 0, 10]
    assert found["other"] == [12, 13, 0, 2]
    assert found["exact"] == pytest.approx(found["judge"], abs=1e-12)
    assert found["step"] == 13 / 40


def test_a_collapsed_rectangle_is_no_polygon():
    found = fresh("""
        import json, rectfit
        flat = rectfit.Rectangle(1.0, 1.0, 0.0, 2.0)
        upside_down = rectfit.Rectangle(0.0, 2.0, 3.0, 1.0)
        print(json.dumps([flat.to_shapely(), flat.__geo_interface__,
                          upside_down.to_shapely(), upside_down.__geo_interface__]))
    """)
    assert found == [None, None, None, None]


def test_fit_layer_on_new_york_is_the_brute_forces_best_with_holes_and_parts():
    found = fresh(BRUTE_FORCE + """
import json, geopandas, rectfit
boroughs = geopandas.read_file(geopandas.datasets.get_path("nybb"))
layer = rectfit.fit_layer(boroughs, 0.1, lines=7)
rows = []
for (index, feature), (_, best) in zip(boroughs.iterrows(), layer.iterrows()):
    shape = feature.geometry
    step = max(shape.bounds[2] - shape.bounds[0], shape.bounds[3] - shape.bounds[1]) / 7
    rows.append({"parts": len(shape.geoms),
                 "holes": sum(len(p.interiors) for p in shape.geoms),
                 "type1": best.type1, "brute": brute(shape, step, 0.1),
                 "name": best.BoroName})
print(json.dumps({"rows": rows, "index": list(map(int, layer.index)),
                  "crs": layer.crs == boroughs.crs, "columns": list(layer.columns)}))
""")
    assert found["crs"]
    assert found["index"] == [0, 1, 2, 3, 4]
    assert found["columns"][:3] == ["BoroCode", "BoroName", "Shape_Leng"]
    assert {"type1", "type2", "angle", "warnings", "geometry"} <= set(found["columns"])
    assert any(row["parts"] > 1 for row in found["rows"])
    for row in found["rows"]:
        strict, loose = row["brute"]
        assert loose is not None, row["name"]
        assert loose - 1e-9 <= row["type1"], row["name"]
        if strict is not None:
            assert row["type1"] <= strict + 1e-9, row["name"]


def test_fit_layer_warns_once_for_degrees_and_keeps_the_missing():
    found = fresh("""
        import json, warnings, geopandas, rectfit
        world = geopandas.read_file(geopandas.datasets.get_path("naturalearth_lowres"))
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            layer = rectfit.fit_layer(world, 0.1, lines=30)
        with warnings.catch_warnings(record=True) as projected:
            warnings.simplefilter("always")
            rectfit.fit_layer(world.iloc[:5].to_crs(6933), 0.1, lines=30)
        print(json.dumps({"codes": [str(w.message).split(":")[0] for w in caught],
                          "projected": len(projected), "rows": len(layer),
                          "within": bool((layer.type2.dropna() <= 0.1).all()),
                          "multi": int((world.geom_type == "MultiPolygon").sum()),
                          "found": int(layer.geometry.notna().sum())}))
    """)
    assert found["codes"] == ["geographic-crs"]
    assert found["projected"] == 0
    assert found["rows"] == 177 and found["within"]
    assert found["multi"] > 0 and found["found"] >= 170


@pytest.mark.skipif(not NC_GPKG.exists(), reason="r-cran-sf's nc.gpkg is not installed")
def test_a_geopackage_round_trip_of_best_rectangles(tmp_path):
    found = fresh(f"""
        import json, geopandas, rectfit
        counties = geopandas.read_file("{NC_GPKG}").to_crs(5070)
        boxes = rectfit.fit_layer(counties, 0.1, orientation="best", lines=20)
        boxes.to_file("{tmp_path / 'boxes.gpkg'}", driver="GPKG")
        back = geopandas.read_file("{tmp_path / 'boxes.gpkg'}")
        judged = []
        for shape, box in zip(counties.geometry[:10], back.geometry[:10]):
            inside = shape.intersection(box).area
            judged.append((box.area - inside) / box.area)
        print(json.dumps({{"rows": len(back), "type2": list(back.type2[:10]), "judged": judged,
                          "names": list(back.NAME[:3]) == list(counties.NAME[:3])}}))
    """)
    assert found["rows"] == 100 and found["names"]
    assert found["type2"] == pytest.approx(found["judged"], abs=1e-6)
    assert all(t <= 0.1 + 1e-9 for t in found["judged"])


def test_fit_layer_keeps_missing_and_refused_features_and_adds_the_greedy_run():
    found = fresh("""
        import json, math, warnings, geopandas, shapely.geometry as g, rectfit
        warnings.simplefilter("ignore")
        ring = g.Polygon([(0, 0), (10, 0), (10, 6), (0, 6)], [[(2, 2), (4, 2), (4, 4), (2, 4)]])
        layer = geopandas.GeoDataFrame(
            {"name": ["lake", "none", "empty", "overlap", "islands"]},
            geometry=[ring, None, g.Polygon(),
                      g.MultiPolygon([g.box(0, 0, 2, 2), g.box(1, 1, 3, 3)]),
                      g.MultiPolygon([g.box(0, 0, 2, 2), g.box(5, 0, 6, 9)])],
            index=[10, 20, 30, 40, 50], crs="EPSG:32633")
        one = rectfit.fit_layer(layer, 0.1, lines=40, threads=1, greedy=True)
        many = rectfit.fit_layer(layer, 0.1, lines=40, threads=4)
        print(json.dumps({
            "index": list(map(int, one.index)), "crs": one.crs == layer.crs,
            "missing": [g is None for g in one.geometry],
            "warnings": list(one.warnings),
            "same": [a == b or (math.isnan(a) and math.isnan(b))
                     for a, b in zip(one.type1, many.type1)],
            "moves": list(map(int, one.moves)),
            "greedy_missing": [g is None for g in one.greedy_wkt]}))
    """)
    assert found["index"] == [10, 20, 30, 40, 50] and found["crs"]
    assert found["missing"] == [False, True, True, True, False]
    assert found["warnings"][1:4] == ["", "", "invalid-shape"]
    assert "part-of-shape" in found["warnings"][0] and "part-of-shape" in found["warnings"][4]
    assert all(found["same"])
    assert found["moves"][1:4] == [-1, -1, -1] and found["moves"][0] >= 0
    assert found["greedy_missing"][1:4] == [True, True, True]


@pytest.mark.parametrize("name, driver", [("o.gpkg", "GPKG"), ("o.geojson", "GeoJSON")])
def test_a_layer_with_the_greedy_run_is_written_and_read_back(tmp_path, name, driver):
    found = fresh(f"""
        import json, warnings, geopandas, shapely.wkt, rectfit
        warnings.simplefilter("ignore")
        nybb = geopandas.read_file("zip:///usr/lib/python3/dist-packages/geopandas/datasets/"
                                   "nybb_16a.zip")
        out = rectfit.fit_layer(nybb, 0.1, lines=40, greedy=True)
        text = lambda w: w if isinstance(w, str) else None  # a missing one may come back NaN
        out.to_file({str(tmp_path / name)!r}, driver={driver!r})
        back = geopandas.read_file({str(tmp_path / name)!r})
        print(json.dumps({{
            "rows": len(back), "written": [text(w) for w in out.greedy_wkt],
            "read": [text(w) for w in back.greedy_wkt],
            "areas": [shapely.wkt.loads(w).area for w in back.greedy_wkt if text(w)],
            "type2": list(back.greedy_type2)}}))
    """)
    assert found["rows"] == 5 and found["read"] == found["written"]
    assert found["areas"] and all(area > 0 for area in found["areas"])


def cli(*arguments, cwd):
    """rectfit-cli in the C locale, in `cwd`."""
    from conftest import cli_path

    return subprocess.run([cli_path(), "--locale", "C", *arguments], capture_output=True,
                          text=True, cwd=cwd, check=False)


def test_the_cli_runs_each_feature_and_writes_the_layer_back(tmp_path):
    fresh(f"""
        import json, geopandas
        boroughs = geopandas.read_file(geopandas.datasets.get_path("nybb"))
        boroughs.to_file("{tmp_path / 'nybb.geojson'}", driver="GeoJSON")
        print(json.dumps(len(boroughs)))
    """)
    done = cli("--jsonl", "--each-feature", "--lines", "7", "--optimum", "--step", "0.25",
               "--geojson-out", "boxes.geojson", "nybb.geojson", cwd=tmp_path)
    lines = [json.loads(line) for line in done.stdout.splitlines()]
    assert [line["feature"] for line in lines] == [0, 1, 2, 3, 4]
    found = fresh(BRUTE_FORCE + f"""
import json, geopandas, rectfit
boroughs = geopandas.read_file("{tmp_path / 'nybb.geojson'}")
boxes = geopandas.read_file("{tmp_path / 'boxes.geojson'}")
layer = rectfit.fit_layer(boroughs, 0.1, lines=7)
print(json.dumps({{"names": list(boxes.BoroName), "given": list(boroughs.BoroName),
                  "crs": boxes.crs == boroughs.crs, "type1": list(boxes.type1),
                  "layer": list(layer.type1),
                  "type2": [(b.area - s.intersection(b).area) / b.area
                            for s, b in zip(boroughs.geometry, boxes.geometry)],
                  "listed": list(boxes.type2)}}))
""")
    assert found["names"] == found["given"] and found["crs"]
    # The CLI's best rectangles are fit_layer's, and Shapely measures their type II as written.
    assert found["type1"] == pytest.approx(found["layer"], abs=1e-12)
    assert found["type2"] == pytest.approx(found["listed"], abs=1e-9)
    assert all(line["optimum"]["exact_type1"] == t for line, t in zip(lines, found["type1"]))


def test_the_cli_gives_each_features_best_at_all_as_fit_layer_does(tmp_path):
    fresh(f"""
        import json, geopandas
        world = geopandas.read_file(geopandas.datasets.get_path("naturalearth_lowres"))
        countries = world[world.name.isin(["Japan", "Italy", "Chile", "Indonesia"])]
        countries.to_crs(6933).to_file("{tmp_path / 'countries.geojson'}", driver="GeoJSON")
        print(json.dumps(0))
    """)
    # Without --lines the greedy fails on metres at the default step: the best is there anyway.
    for lines in (["--lines", "20"], []):
        done = cli("--jsonl", "--each-feature", *lines, "--best", "--geojson-out",
                   "boxes.geojson", "countries.geojson", cwd=tmp_path)
        rows = [json.loads(line) for line in done.stdout.splitlines()]
        assert [row["feature"] for row in rows] == [0, 1, 2, 3], done.stderr
        assert all(row["best"]["exact_type2"] <= 0.1 for row in rows)
        found = fresh(f"""
import json, geopandas, rectfit
countries = geopandas.read_file("{tmp_path / 'countries.geojson'}")
boxes = geopandas.read_file("{tmp_path / 'boxes.geojson'}")
layer = rectfit.fit_layer(countries, 0.1, lines=None)
print(json.dumps({{"type1": list(boxes.type1), "layer": list(layer.type1),
                  "bound": list(boxes.lower_bound), "layer_bound": list(layer.lower_bound),
                  "type2": [(b.area - s.intersection(b).area) / b.area
                            for s, b in zip(countries.geometry, boxes.geometry)],
                  "listed": list(boxes.type2)}}))
""")
        assert found["type1"] == pytest.approx(found["layer"], abs=1e-9)
        assert found["bound"] == pytest.approx(found["layer_bound"], abs=1e-9)
        assert found["type2"] == pytest.approx(found["listed"], abs=1e-9)
        assert [row["best"]["exact_type1"] for row in rows] == found["type1"]


def test_a_failed_greedy_run_leaves_the_best_rectangle_and_degrees_are_told(tmp_path):
    fresh(f"""
        import json, geopandas
        world = geopandas.read_file(geopandas.datasets.get_path("naturalearth_lowres"))
        world.iloc[:4].to_file("{tmp_path / 'world.geojson'}", driver="GeoJSON")
        world.iloc[:4].to_crs(6933).to_file("{tmp_path / 'equal.geojson'}", driver="GeoJSON")
        print(json.dumps(0))
    """)
    # The default step of 0.25 is far too fine for metres: the greedy fails, the optimum is found.
    failed = cli("--jsonl", "--each-feature", "--optimum", "--optimum-step", "50000",
                 "equal.geojson", cwd=tmp_path)
    assert failed.returncode == 1
    lines = [json.loads(line) for line in failed.stdout.splitlines()]
    assert all(line["kind"] == "capacity" for line in lines)
    assert all(line["optimum"] is None or line["optimum"]["exact_type2"] <= 0.1
               for line in lines)
    assert sum(line["optimum"] is not None for line in lines) >= 3
    assert "geographic-crs" not in failed.stdout
    degrees = cli("--jsonl", "--each-feature", "--lines", "30", "world.geojson", cwd=tmp_path)
    codes = [[w["code"] for w in json.loads(line)["warnings"]]
             for line in degrees.stdout.splitlines()]
    assert all("geographic-crs" in c for c in codes)
    assert degrees.stderr.count("square degrees") == 1


# Layers in their own geographic CRSs, as GeoPandas writes them: NAD27 (nc.gpkg's own), ETRS89,
# and OGC's names for NAD83 and NAD27; a projected CRS and geocentric metres are no degrees.
@pytest.mark.parametrize("crs, degrees", [
    ("EPSG:4267", True), ("EPSG:4258", True), ("OGC:CRS83", True), ("OGC:CRS27", True),
    ("EPSG:32617", False), ("EPSG:4978", False)])
def test_the_cli_tells_degrees_by_the_layers_crs(tmp_path, crs, degrees):
    fresh(f"""
        import json, geopandas
        counties = geopandas.read_file("{NC_GPKG}").iloc[:2]
        counties.to_crs("{crs}").to_file("{tmp_path / 'layer.geojson'}", driver="GeoJSON")
        print(json.dumps(0))
    """)
    done = cli("--jsonl", "--each-feature", "--lines", "20", "layer.geojson", cwd=tmp_path)
    codes = [[w["code"] for w in json.loads(line)["warnings"]]
             for line in done.stdout.splitlines()]
    assert len(codes) == 2, done.stderr
    assert all(("geographic-crs" in c) == degrees for c in codes), done.stdout
    assert done.stderr.count("square degrees") == int(degrees)


# A layer piped in, as `gpd.to_json() | rectfit-cli` hands it over: standard input, and the pipe
# named as a file, read as the file itself is.
@pytest.mark.parametrize("given", ["-", "/dev/stdin"])
def test_the_cli_runs_each_feature_of_a_piped_layer(tmp_path, given):
    from conftest import cli_path

    fresh(f"""
        import json, geopandas
        counties = geopandas.read_file("{NC_GPKG}").iloc[:3].to_crs(5070)
        counties.to_file("{tmp_path / 'layer.geojson'}", driver="GeoJSON")
        print(json.dumps(0))
    """)
    arguments = ["--jsonl", "--each-feature", "--lines", "20", "--format", "geojson"]
    expected = cli(*arguments, "layer.geojson", cwd=tmp_path)
    assert expected.returncode == 0, expected.stderr
    done = subprocess.run([cli_path(), "--locale", "C", *arguments, given],
                          input=(tmp_path / "layer.geojson").read_text(), capture_output=True,
                          text=True, cwd=tmp_path, check=False, timeout=600)
    assert (done.returncode, done.stderr) == (0, "")
    assert done.stdout.replace(f'"file": "{given}"', '"file": "layer.geojson"') == expected.stdout


def test_the_cli_measures_a_wkt_shape_whole_as_geos_does(tmp_path):
    (tmp_path / "lake.wkt").write_text(
        "MULTIPOLYGON (((0 0, 10 0, 10 10, 0 10, 0 0), (3 3, 7 3, 7 7, 3 7, 3 3)), "
        "((12 0, 13 0, 13 2, 12 2, 12 0)))\n")
    done = cli("--json", "--optimum", "--lines", "26", "lake.wkt", cwd=tmp_path)
    result = json.loads(done.stdout)
    found = fresh(BRUTE_FORCE + f"""
import json, shapely.wkt, shapely.geometry as g
shape = shapely.wkt.loads(open("{tmp_path / 'lake.wkt'}").read())
r = {json.dumps(result["input_rectangle"])}
box = g.box(r["xmin"], r["ymin"], r["xmax"], r["ymax"])
inside = shape.intersection(box).area
print(json.dumps({{"greedy": [(shape.area - inside) / shape.area, (box.area - inside) / box.area],
                  "brute": brute(shape, 0.5, 0.1)}}))
""")
    assert [result["exact_type1"], result["exact_type2"]] == pytest.approx(found["greedy"],
                                                                           abs=1e-12)
    assert "part-of-shape" in [w["code"] for w in result["warnings"]]
    assert result["inputs"]["step"] == 0.5
    strict, loose = found["brute"]
    assert loose - 1e-9 <= result["optimum"]["exact_type1"] <= strict + 1e-9


def test_a_failed_greedy_run_of_one_file_prints_its_best_rectangle(tmp_path):
    fresh(f"""
        import json, geopandas
        boroughs = geopandas.read_file(geopandas.datasets.get_path("nybb"))
        boroughs.iloc[[0]].to_file("{tmp_path / 'staten.geojson'}", driver="GeoJSON")
        print(json.dumps(0))
    """)
    as_json = cli("--json", "--optimum", "--optimum-step", "2000", "staten.geojson", cwd=tmp_path)
    plain = cli("--optimum", "--optimum-step", "2000", "staten.geojson", cwd=tmp_path)
    assert as_json.returncode == plain.returncode == 1
    result = json.loads(as_json.stdout)
    assert result["kind"] == "capacity" and result["optimum"]["exact_type2"] <= 0.1
    assert "Too many moves" in plain.stderr and plain.stderr.count("rectfit-cli:") == 1
    assert plain.stdout.startswith("Optimum: [")


def test_a_one_part_multipolygon_runs_as_its_polygon_does():
    found = fresh("""
        import json, shapely.geometry as g, rectfit
        polygon = g.Polygon([(0, 0), (5, 1), (6, 4), (1, 5), (0, 0)])
        single = g.MultiPolygon([polygon])
        a, b = rectfit.fit(polygon, 0.25, 0.1), rectfit.fit(single, 0.25, 0.1)
        print(json.dumps([list(a.rectangle) == list(b.rectangle), a.moves == b.moves,
                          rectfit.exact_errors(single, a.rectangle) == (a.exact_type1,
                                                                        a.exact_type2),
                          rectfit.best_orientation(single, 0.5, 0.1, 6).angle ==
                          rectfit.best_orientation(polygon, 0.5, 0.1, 6).angle]))
    """)
    assert found == [True, True, True, True]


def test_best_rectangle_takes_lines_and_whole_shapes():
    found = fresh("""
        import json, shapely.geometry as g, rectfit
        square = g.Polygon([(0, 0), (8, 0), (8, 5), (0, 5)], [[(1, 1), (3, 1), (3, 3), (1, 3)]])
        shape = g.MultiPolygon([square, g.box(10, 0, 12, 2)])
        outline = [[0, 0], [6, 0], [6, 1], [1, 1], [1, 4], [0, 4], [0, 0]]
        by_lines = rectfit.best_rectangle(outline, 0.1, lines=24)
        by_step = rectfit.best_rectangle(outline, 0.1, step=6 / 24)
        whole = rectfit.best_rectangle(shape, 0.1, lines=24)
        inside = shape.intersection(whole.rectangle.to_shapely()).area
        at_all = rectfit.best_rectangle(shape, 0.1)
        refused = not at_all.exact_type1 <= whole.exact_type1
        print(json.dumps({"same": by_lines.exact_type1 == by_step.exact_type1
                                  and list(by_lines.rectangle) == list(by_step.rectangle),
                          "whole": [whole.exact_type1, whole.exact_type2],
                          "judge": [(shape.area - inside) / shape.area,
                                    (whole.rectangle.area - inside) / whole.rectangle.area],
                          "step": whole.lattice["step"], "refused": refused}))
    """)
    assert found["same"] and not found["refused"]
    assert found["whole"] == pytest.approx(found["judge"], abs=1e-12)
    assert found["step"] == 12 / 24


@pytest.mark.parametrize("threshold", [0.05, 0.12, 0.3])
def test_the_best_at_all_of_a_shape_never_loses_to_a_geos_lattice(threshold):
    # The judge clips every rectangle of a fine lattice with GEOS: the answer is never worse,
    # its bound never above the judge, and its own figures are GEOS's for its rectangle.
    found = fresh(BRUTE_FORCE + f"""
import json, shapely.affinity, shapely.geometry as g, rectfit
lake = g.Polygon([(0, 0), (10, 0), (10, 8), (0, 8)],
                 [[(2, 2), (5, 2), (5, 5), (2, 5)], [(6, 1), (9, 1), (8, 6)]])
shape = g.MultiPolygon([lake, g.box(12, 0, 15, 3)])
far = shapely.affinity.translate(shape, 5e6, -3e6)
rows = []
for given in (shape, far):
    best = rectfit.best_rectangle(given, {threshold})
    inside = given.intersection(best.rectangle.to_shapely()).area
    strict, loose = brute(given, 0.5, {threshold})
    rows.append([best.exact_type1, best.exact_type2, best.lower_bound, best.tolerance,
                 (given.area - inside) / given.area,
                 (best.rectangle.area - inside) / best.rectangle.area, strict, loose])
turned = rectfit.best_rectangle(shape, {threshold}, angle=30)
inside = shape.intersection(turned.rectangle.to_shapely()).area
print(json.dumps({{"rows": rows, "turned": [turned.exact_type1, turned.exact_type2,
                                         (shape.area - inside) / shape.area]}}))
""")
    for type1, type2, bound, tolerance, judge1, judge2, strict, loose in found["rows"]:
        assert type2 <= threshold
        assert bound <= type1 <= bound + tolerance
        assert [type1, type2] == pytest.approx([judge1, judge2], abs=1e-9)
        assert type1 <= strict + 1e-12
        assert bound <= loose + 1e-12
    near, far = found["rows"]
    assert far[0] == pytest.approx(near[0], abs=1e-8)
    turned1, turned2, judged1 = found["turned"]
    assert turned2 <= threshold and turned1 == pytest.approx(judged1, abs=1e-9)


def test_fit_layer_without_lines_gives_each_features_best_at_all():
    # Judged by GEOS on each feature, never worse than the lattice's best, the same on one
    # thread as on four and, to within the tolerance, as best_rectangle on the feature alone;
    # faults stay per feature.
    found = fresh("""
        import json, math, warnings, geopandas, shapely.geometry as g, rectfit
        warnings.simplefilter("ignore")
        world = geopandas.read_file(geopandas.datasets.get_path("naturalearth_lowres"))
        countries = world[world.name.isin(["Japan", "Italy", "Chile", "Indonesia"])]
        lake = g.Polygon([(0, 0), (10, 0), (10, 6), (0, 6)], [[(2, 2), (4, 2), (4, 4), (2, 4)]])
        made = geopandas.GeoDataFrame(
            {"name": ["lake", "none", "overlap", "islands"]},
            geometry=[lake, None, g.MultiPolygon([g.box(0, 0, 2, 2), g.box(1, 1, 3, 3)]),
                      g.MultiPolygon([g.box(0, 0, 2, 2), g.box(5, 0, 6, 9)])],
            index=[10, 20, 30, 40], crs="EPSG:32633")
        rows = []
        for layer in (countries[["name", "geometry"]].to_crs(6933), made):
            one = rectfit.fit_layer(layer, 0.1, lines=None, threads=1)
            many = rectfit.fit_layer(layer, 0.1, lines=None, threads=4)
            lattice = rectfit.fit_layer(layer, 0.1, lines=20)
            for (_, f), (_, b), (_, m), (_, l) in zip(layer.iterrows(), one.iterrows(),
                                                      many.iterrows(), lattice.iterrows()):
                if b.geometry is None:
                    rows.append({"name": f["name"], "missing": True, "warnings": b.warnings})
                    continue
                inside = f.geometry.intersection(b.geometry).area
                alone = rectfit.best_rectangle(f.geometry, 0.1)
                rows.append({"name": f["name"], "missing": False, "warnings": b.warnings,
                             "figures": [b.type1, b.type2, b.lower_bound],
                             "judge": [(f.geometry.area - inside) / f.geometry.area,
                                       (b.geometry.area - inside) / b.geometry.area],
                             "lattice": l.type1, "same": m.type1 == b.type1
                             and list(m.geometry.bounds) == list(b.geometry.bounds),
                             "alone": abs(alone.exact_type1 - b.type1)})
        try:
            rectfit.fit_layer(made, 0.1, lines=None, greedy=True)
            greedy = "ran"
        except ValueError:
            greedy = "refused"
        print(json.dumps({"rows": rows, "columns": list(one.columns), "greedy": greedy}))
    """)
    assert "lower_bound" in found["columns"] and found["greedy"] == "refused"
    by_name = {row["name"]: row for row in found["rows"]}
    assert by_name["none"]["missing"] and by_name["overlap"]["missing"]
    assert by_name["overlap"]["warnings"] == "invalid-shape"
    judged = [row for row in found["rows"] if not row["missing"]]
    assert len(judged) == 6
    for row in judged:
        type1, type2, bound = row["figures"]
        assert type2 <= 0.1 and bound <= type1 <= bound + 1e-9, row["name"]
        assert [type1, type2] == pytest.approx(row["judge"], rel=1e-9, abs=1e-9), row["name"]
        assert type1 <= row["lattice"] + 1e-12, row["name"]
        # Threads share a search's cells in another order: equal answers within the tolerance.
        assert row["same"] and row["alone"] <= 1e-9, row["name"]


def test_fit_layer_on_a_dask_cluster_gives_the_local_figures():
    found = fresh("""
        import json, warnings, geopandas, rectfit
        warnings.simplefilter("ignore")
        from dask.distributed import Client, LocalCluster
        boroughs = geopandas.read_file(geopandas.datasets.get_path("nybb"))
        with LocalCluster(n_workers=2, threads_per_worker=1, processes=False,
                          dashboard_address=None) as cluster, Client(cluster) as client:
            remote = rectfit.fit_layer(boroughs, 0.1, lines=20, client=client)
        local = rectfit.fit_layer(boroughs, 0.1, lines=20)
        print(json.dumps([list(remote.type1) == list(local.type1),
                          list(remote.index) == list(local.index), remote.crs == local.crs]))
    """)
    assert found == [True, True, True]


def test_the_cli_names_the_feature_it_read_of_a_collection(tmp_path):
    (tmp_path / "two.geojson").write_text(json.dumps({"type": "FeatureCollection", "features": [
        {"type": "Feature", "properties": {}, "geometry": {"type": "MultiPolygon", "coordinates": [
            [[[0, 0], [4, 0], [4, 3], [0, 3], [0, 0]]], [[[6, 0], [7, 0], [7, 1], [6, 0]]]]}},
        {"type": "Feature", "properties": {}, "geometry": {"type": "Polygon", "coordinates": [
            [[0, 0], [2, 0], [2, 2], [0, 0]]]}}]}))
    first = json.loads(cli("--json", "two.geojson", cwd=tmp_path).stdout)
    second = json.loads(cli("--json", "--feature", "1", "two.geojson", cwd=tmp_path).stdout)
    assert first["inputs"]["feature"] == 0 and second["inputs"]["feature"] == 1
    assert "part-of-shape" in [w["code"] for w in first["warnings"]]
    assert first["points"] == 5


@pytest.mark.parametrize("arguments", [
    ["--threshold", "abc"], ["--optimum", "--optimum-step", "abc"], ["--lines", "0"],
    ["--lines", "abc"]], ids=["threshold", "optimum step", "no lines", "lines text"])
def test_a_feature_batch_refuses_a_number_that_is_none_before_any_run(tmp_path, arguments):
    (tmp_path / "one.geojson").write_text(json.dumps({"type": "FeatureCollection", "features": [
        {"type": "Feature", "properties": {}, "geometry": {"type": "Polygon", "coordinates": [
            [[0, 0], [2, 0], [2, 2], [0, 0]]]}}]}))
    done = cli("--jsonl", "--each-feature", *arguments, "one.geojson", cwd=tmp_path)
    assert done.returncode == 2
    assert [json.loads(line)["kind"] for line in done.stdout.splitlines()] == ["usage"]


def test_a_single_geojson_run_in_degrees_is_told_so(tmp_path):
    fresh(f"""
        import json, geopandas
        world = geopandas.read_file(geopandas.datasets.get_path("naturalearth_lowres"))
        world.iloc[[1]].to_file("{tmp_path / 'degrees.geojson'}", driver="GeoJSON")
        world.iloc[[1]].to_crs(6933).to_file("{tmp_path / 'metres.geojson'}", driver="GeoJSON")
        print(json.dumps(0))
    """)
    codes = {}
    for name in ("degrees", "metres"):
        done = cli("--json", "--lines", "30", f"{name}.geojson", cwd=tmp_path)
        codes[name] = [w["code"] for w in json.loads(done.stdout)["warnings"]]
    assert "geographic-crs" in codes["degrees"] and "geographic-crs" not in codes["metres"]
