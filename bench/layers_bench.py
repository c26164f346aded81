#!/usr/bin/python3
"""Times rectfit.fit_layer against a plain Python loop over the features (not part of the tests).

    PYTHONPATH=build/python bench/layers_bench.py

The loop finds each feature's best rectangle with best_rectangle(..., lines=) and builds the
same GeoDataFrame; fit_layer runs on one thread and on four. The layers are the samples that
Debian's packages ship: GeoPandas' naturalearth_lowres in an equal-area CRS, and r-cran-sf's
nc.gpkg. Each figure is the least of its repetitions.
"""

import time
import warnings

import geopandas

import rectfit

NC_GPKG = "/usr/lib/R/site-library/sf/gpkg/nc.gpkg"


def least(call, repetitions):
    best = float("inf")
    for _ in range(repetitions):
        start = time.perf_counter()
        call()
        best = min(best, time.perf_counter() - start)
    return best


def plain_loop(layer, lines, orientation):
    """What a user writes without fit_layer: one call a feature, then the frame."""
    found = []
    for geometry in layer.geometry:
        try:
            found.append(rectfit.best_rectangle(geometry, 0.1, lines=lines,
                                                orientation=orientation, threads=1))
        except ValueError:
            found.append(None)
    attributes = layer.drop(columns=layer.geometry.name)
    attributes["type1"] = [b.exact_type1 if b else None for b in found]
    attributes["type2"] = [b.exact_type2 if b else None for b in found]
    return geopandas.GeoDataFrame(
        attributes, geometry=[b.rectangle.to_shapely() if b else None for b in found],
        crs=layer.crs)


def main():
    warnings.simplefilter("ignore")
    world = geopandas.read_file(
        geopandas.datasets.get_path("naturalearth_lowres")).to_crs(6933)
    counties = geopandas.read_file(NC_GPKG).to_crs(5070)
    cases = [("naturalearth_lowres, EPSG:6933, 50 lines", world, 50, None, 5),
             ("the same, 200 lines", world, 200, None, 5),
             ("60 countries, 50 lines, best orientation", world.iloc[:60], 50, "best", 2),
             ("nc.gpkg, EPSG:5070, 50 lines, best orientation", counties, 50, "best", 2)]
    print("| layer | plain loop | fit_layer, 1 thread | 4 threads |")
    print("| --- | --- | --- | --- |")
    for name, layer, lines, orientation, repetitions in cases:
        loop = least(lambda: plain_loop(layer, lines, orientation), repetitions)
        one, four = (least(lambda t=t: rectfit.fit_layer(layer, 0.1, lines=lines,
                                                         orientation=orientation, threads=t),
                           repetitions) for t in (1, 4))
        print(f"| {name} | {loop * 1e3:.1f} ms | {one * 1e3:.1f} ms | {four * 1e3:.1f} ms |")


if __name__ == "__main__":
    main()
