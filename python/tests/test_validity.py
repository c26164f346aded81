"""Which shapes are valid, judged by Shapely's (GEOS's) is_valid and explain_validity: a table of
shapes built as a user builds them, and every feature of the sample layers Debian ships, in
degrees and in an equal-area CRS. Each case runs in a fresh interpreter."""

import json
import os
import pathlib
import subprocess
import sys
import textwrap

import pytest

NC_GPKG = pathlib.Path("/usr/lib/R/site-library/sf/gpkg/nc.gpkg")

# What rectfit checks and how GEOS names it. GEOS 3.11 calls two rings of a polygon that touch
# twice a disconnected interior, later versions a self-intersection.
GEOS_REASONS = {
    "no simple polygon": {"Ring Self-intersection", "Self-intersection", "Too few points"},
    "two rings cross": {"Self-intersection"},
    "two rings share an edge": {"Self-intersection"},
    "a ring crosses itself": {"Ring Self-intersection", "Self-intersection"},
    "two rings touch at two points": {"Interior is disconnected", "Self-intersection"},
    "touching rings cut the interior apart": {"Interior is disconnected"},
    "a hole lies outside its shell": {"Hole lies outside shell"},
    "a hole lies inside another hole": {"Holes are nested"},
    "two parts overlap": {"Nested shells", "Self-intersection"},
}

# Refusing a shape, and where: rectfit's reason and point, GEOS's reason and point.
JUDGE = """
import re, shapely.geometry as g, shapely.validation, rectfit
def judged(shape):
    try:
        # A shape of one ring runs as a contour: one that is not simple has no exact figures.
        figures = rectfit.exact_errors(shape, rectfit.Rectangle(0, 1, 0, 1))
        ours = None if figures is not None else ["no simple polygon", None, None]
    except ValueError as error:
        found = re.fullmatch(r"Invalid shape: (.*) at \\((.*), (.*)\\)", str(error))
        ours = [found[1], float(found[2]), float(found[3])]
    geos = None
    if not shape.is_valid:
        found = re.fullmatch(r"(.*)\\[(\\S+) (\\S+)\\]", shapely.validation.explain_validity(shape))
        geos = [found[1], float(found[2]), float(found[3])]
    return ours, geos
"""


def fresh(program):
    """What `program` prints as JSON, run by a fresh interpreter."""
    done = subprocess.run([sys.executable, "-c", JUDGE + textwrap.dedent(program)],
                          capture_output=True, text=True, env=dict(os.environ), check=False,
                          timeout=600)
    assert done.returncode == 0, done.stderr
    return json.loads(done.stdout.splitlines()[-1])


SQUARE = "[(0, 0), (10, 0), (10, 10), (0, 10)]"

# Shapes as Shapely builds them; the judge decides which are valid.
SHAPES = {
    "hole touching its shell once": f"g.Polygon({SQUARE}, [[(0, 5), (5, 2), (5, 8)]])",
    "hole touching its shell on two sides":
        f"g.Polygon({SQUARE}, [[(0, 5), (5, 2), (10, 5), (5, 8)]])",
    "holes touching at two corners":
        f"g.Polygon({SQUARE}, [[(2, 2), (5, 2), (4, 5), (5, 8), (2, 8)], "
        "[(5, 2), (8, 2), (8, 8), (5, 8), (6, 5)]])",
    "holes touching in a cycle":
        f"g.Polygon({SQUARE}, [[(1, 5), (3, 4), (3, 6)], [(3, 6), (5, 9), (7, 6)], "
        "[(3, 4), (7, 4), (7, 6)]])",
    "holes bridging the shell":
        f"g.Polygon({SQUARE}, [[(0, 5), (5, 4), (4, 6)], [(5, 4), (10, 5), (6, 6)]])",
    "three rings touching at one point":
        f"g.Polygon({SQUARE}, [[(0, 5), (5, 3), (5, 4)], [(0, 5), (5, 6), (5, 7)]])",
    "parts touching at two points":
        "g.MultiPolygon([g.box(0, 0, 10, 10), g.Polygon([(10, 0), (15, 5), (10, 10), (20, 5)])])",
    "island touching its lake on every side":
        f"g.MultiPolygon([g.Polygon({SQUARE}, [[(2, 2), (8, 2), (8, 8), (2, 8)]]), "
        "g.Polygon([(2, 5), (5, 2), (8, 5), (5, 8)])])",
    "part inside another with its corners on it":
        "g.MultiPolygon([g.box(0, 0, 10, 10), g.Polygon([(5, 0), (10, 5), (0, 5)])])",
    "parts crossing where they touch":
        "g.MultiPolygon([g.box(0, 0, 10, 10), g.Polygon([(10, 10), (5, 0), (12, -2), (14, 12)])])",
    "hole crossing its shell": f"g.Polygon({SQUARE}, [[(8, 2), (12, 2), (12, 4), (8, 4)]])",
    "hole outside its shell": f"g.Polygon({SQUARE}, [[(20, 20), (22, 20), (22, 22)]])",
    "nested holes": f"g.Polygon({SQUARE}, [[(2, 2), (8, 2), (8, 8), (2, 8)], "
                    "[(4, 4), (6, 4), (6, 6)]])",
    "ring touching itself": "g.Polygon([(0, 0), (10, 0), (10, 10), (5, 0), (0, 10)])",
    "ring touching itself beside a square":
        "g.MultiPolygon([g.Polygon([(0, 0), (10, 0), (10, 10), (5, 0), (0, 10)]), "
        "g.box(20, 0, 21, 1)])",
    "holes touching twice far away":
        "g.Polygon([(x + 4e6, y - 7e5) for x, y in " + SQUARE + "], "
        "[[(4e6, -7e5 + 5), (4e6 + 5, -7e5 + 2), (4e6 + 10, -7e5 + 5), (4e6 + 5, -7e5 + 8)]])",
}


@pytest.mark.parametrize("shape", SHAPES.values(), ids=SHAPES.keys())
def test_a_shape_is_refused_as_geos_refuses_it(shape):
    found = fresh(f"""
        import json
        shape = {shape}
        ours, geos = judged(shape)
        on_rings = None
        if ours is not None and ours[1] is not None:
            rings = [r for p in getattr(shape, "geoms", [shape])
                     for r in [p.exterior, *p.interiors]]
            on_rings = sum(r.distance(g.Point(ours[1], ours[2])) == 0 for r in rings)
        print(json.dumps([ours, geos, on_rings]))
    """)
    ours, geos, on_rings = found
    assert (ours is None) == (geos is None), found
    if ours is None:
        return
    assert geos[0] in GEOS_REASONS[ours[0]], found
    if ours[0] in ("two rings touch at two points", "two rings cross"):
        # Any place where the rings meet so is the fault's; GEOS names the one its index meets
        # first, rectfit the one its sweep does.
        assert on_rings >= 2, found
    elif geos[0] != "Nested shells" and ours[1] is not None:
        assert ours[1:] == geos[1:], found


LAYERS = {
    "naturalearth_lowres": "geopandas.datasets.get_path('naturalearth_lowres')",
    "nybb": "geopandas.datasets.get_path('nybb')",
    "nc.gpkg": f"'{NC_GPKG}'",
}


@pytest.mark.parametrize("crs", ["EPSG:4326", "EPSG:6933"])
@pytest.mark.parametrize("layer", LAYERS.values(), ids=LAYERS.keys())
def test_every_feature_of_a_sample_layer_is_judged_as_geos_judges_it(layer, crs):
    disagreements = fresh(f"""
        import json, geopandas
        features = geopandas.read_file({layer}).to_crs("{crs}")
        disagreements = []
        for index, shape in enumerate(features.geometry):
            ours, geos = judged(shape)
            if (ours is None) != (geos is None):
                disagreements.append([index, ours, geos])
        print(json.dumps(disagreements))
    """)
    assert disagreements == []


def test_shapes_of_corners_on_a_coarse_grid_are_judged_as_geos_judges_them():
    # Corners on a grid of a few units meet often: rings touch at corners and along edges, cross
    # through shared corners, and cut interiors apart.
    disagreements = fresh("""
        import json, math, random
        random.seed(38)
        def ring(corners, cx, cy, radius):
            angles = sorted(random.uniform(0, 2 * math.pi) for _ in range(corners))
            return [(round(cx + random.uniform(0.3, 1) * radius * math.cos(a)),
                     round(cy + random.uniform(0.3, 1) * radius * math.sin(a))) for a in angles]
        disagreements = []
        for trial in range(4000):
            parts = []
            for _ in range(random.choice([1, 1, 2, 3])):
                cx, cy = random.randint(0, 4), random.randint(0, 4)
                shell = ring(random.randint(3, 7), cx, cy, random.randint(2, 5))
                holes = [ring(random.randint(3, 5), cx + random.randint(-1, 1),
                              cy + random.randint(-1, 1), random.randint(1, 3))
                         for _ in range(random.choice([0, 1, 2, 3]))]
                parts.append(g.Polygon(shell, holes))
            shape = parts[0] if len(parts) == 1 else g.MultiPolygon(parts)
            ours, geos = judged(shape)
            if (ours is None) != (geos is None):
                disagreements.append([shape.wkt, ours, geos])
        print(json.dumps(disagreements))
    """)
    assert disagreements == []
