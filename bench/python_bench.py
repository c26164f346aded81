#!/usr/bin/python3
"""Times the Python module against the engine it wraps (not part of the tests).

    PYTHONPATH=build/python bench/python_bench.py [build]

- the long run (ellipse 5 3 9999, step 0.001, threshold 0.02) through rectfit.fit_ellipse,
  against BM_LongRunCalculate, the same Calculate in C++ (build/bench/rectfit_bench);
- converting 100000 points of several layouts into the run's state, and from a Shapely polygon;
- a batch of runs on 1, 2, 4 and 8 threads;
- rectfit.fit_many over 10000 contours of 8 to 40 points against a loop over fit (alone with
  --many);
- the cost of one call on a small contour (the closed unit square, 5 points; the ellipse 5 3 of
  50 points): rectfit.fit, the compiled call beneath it and the general compiled fit, side by
  side with OpenCV's cv2.minAreaRect on the same points (with python3-opencv; left out without
  it; alone with --small);
- rectfit.best_orientation of outlines traced by scikit-image and of the default ellipse;
- rectfit.fit_many over 500 long runs on a Dask LocalCluster of one and of two worker processes
  (with python3-distributed; --no-dask leaves it out).
Each figure is the least of its repetitions, taken in turns so that a busy machine weighs on
both sides of a comparison alike.
"""

import hashlib
import json
import os
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

import numpy as np

import rectfit

ARGUMENTS = [a for a in sys.argv[1:] if not a.startswith("--")]
BUILD = ARGUMENTS[0] if ARGUMENTS else "build"
LONG_RUN = (5, 3, 9999, 0.001, 0.02)


def least(call, repetitions):
    best = float("inf")
    for _ in range(repetitions):
        start = time.perf_counter()
        call()
        best = min(best, time.perf_counter() - start)
    return best


def engine_long_run():
    """BM_LongRunCalculate's least time of 5 repetitions, in seconds."""
    done = subprocess.run(
        [os.path.join(BUILD, "bench", "rectfit_bench"), "--benchmark_filter=BM_LongRunCalculate$",
         "--benchmark_repetitions=5", "--benchmark_format=json"],
        capture_output=True, text=True, check=True)
    rows = json.loads(done.stdout)["benchmarks"]
    return min(r["real_time"] for r in rows if r.get("run_type") == "iteration") / 1e3


def long_run():
    module, engine, points, compiled = float("inf"), float("inf"), float("inf"), float("inf")
    ellipse = rectfit.ellipse(*LONG_RUN[:3])
    for _ in range(4):
        engine = min(engine, engine_long_run())
        module = min(module, least(lambda: rectfit.fit_ellipse(*LONG_RUN), 5))
        points = min(points, least(lambda: rectfit.fit(ellipse, *LONG_RUN[3:]), 5))
        compiled = min(compiled, least(lambda: rectfit._rectfit.fit(ellipse, *LONG_RUN[3:]), 5))
    fit = rectfit.fit_ellipse(*LONG_RUN)
    exact, records = float("inf"), float("inf")
    for _ in range(5):
        fresh = rectfit.fit_ellipse(*LONG_RUN)
        exact = min(exact, least(lambda: fresh.exact_type1, 1))
        records = min(records, least(lambda: fresh.records.exact_type1, 1))
    print(f"long run ({fit.points} points, {fit.moves} moves):")
    print(f"  rectfit.fit_ellipse            {module * 1e3:8.2f} ms")
    print(f"  BM_LongRunCalculate (C++)      {engine * 1e3:8.2f} ms")
    print(f"  overhead                       {(module / engine - 1) * 100:+8.1f} %")
    # The points lie below the axes, so file mode shifts them: another run, of other moves.
    print(f"  rectfit.fit on its points      {points * 1e3:8.2f} ms (shifted onto the axes)")
    print(f"  the same without the Python    {compiled * 1e3:8.2f} ms: the layer adds "
          f"{(points / compiled - 1) * 100:+.1f} %")
    print(f"  + exact figures, final         {exact * 1e3:8.2f} ms (on first access)")
    print(f"  + exact figures, every record  {records * 1e3:8.2f} ms (on first access)")


def conversion():
    points = rectfit.ellipse(5, 3, 49999)[:100000]
    assert len(points) == rectfit.MAX_POINTS
    layouts = {
        "float64, C order": points,
        "float64, Fortran order": np.asfortranarray(points),
        "float64, every other row": np.repeat(points, 2, axis=0)[::2],
        "float32": points.astype(np.float32),
        "int32": (points * 1000).astype(np.int32),
    }
    print(f"converting {len(points)} points:")
    for name, layout in layouts.items():
        seconds = least(lambda: rectfit._rectfit._convert_points(layout), 50)
        print(f"  {name:29}  {seconds * 1e3:8.3f} ms")
    try:
        import shapely.geometry
    except ImportError:
        return
    # What fit does with a polygon before the run: its exterior's coordinates, then the same
    # conversion; taken in turns with the array's.
    # The ring repeats its first point: 100000 with it.
    polygon = shapely.geometry.Polygon(points[:-1])
    closed = np.vstack([points[:-1], points[:1]])
    array, shape = float("inf"), float("inf")
    for _ in range(5):
        array = min(array, least(lambda: rectfit._rectfit._convert_points(
            rectfit._shapes._points_of(closed, False)), 20))
        shape = min(shape, least(lambda: rectfit._rectfit._convert_points(
            rectfit._shapes._points_of(polygon, False)), 20))
    print(f"  {'Shapely Polygon':29}  {shape * 1e3:8.3f} ms: "
          f"{(shape - array) * 1e3:+.3f} ms beside the (N, 2) array")


def traced_contour(points):
    """A closed contour of so many points that scikit-image traces in its coins picture (the
    median of the contours traced from its sample pictures has 7), as find_contours hands it
    over; None without python3-skimage."""
    try:
        import skimage.data
        import skimage.measure
    except ImportError:
        return None
    return next(c for c in skimage.measure.find_contours(skimage.data.coins(), 100)
                if len(c) == points and np.array_equal(c[0], c[-1]))


def small_contour():
    """One call on the closed unit square, the least per-call time of many rounds taken in turns,
    beside cv2.minAreaRect on the same points (as float32, which it takes)."""
    square = np.array([[0, 0], [1, 0], [1, 1], [0, 1], [0, 0]], dtype=np.float64)
    calls = {"rectfit.fit": lambda: rectfit.fit(square, 0.25, 0.1),
             "rectfit._rectfit.fit (compiled)": lambda: rectfit._rectfit.fit(square, 0.25, 0.1),
             # What rectfit.fit calls for a float64 array with the default options.
             "_rectfit.fit_array (compiled)": lambda: rectfit._rectfit.fit_array(
                 square, 0.25, 0.1, False, False, 0.0, None, None, False)}
    traced = traced_contour(7)
    if traced is not None:
        calls["rectfit.fit, 7 traced points"] = lambda: rectfit.fit(traced, 0.25, 0.1)
    ellipse = rectfit.ellipse(5, 3, 25)  # 50 points
    calls["rectfit.fit, ellipse of 50 points"] = lambda: rectfit.fit(ellipse, 0.25, 0.1)
    try:
        import cv2
        as_float32 = square.astype(np.float32)
        ellipse_float32 = ellipse.astype(np.float32)
        calls["cv2.minAreaRect"] = lambda: cv2.minAreaRect(as_float32)
        calls["cv2.minAreaRect, 50 points"] = lambda: cv2.minAreaRect(ellipse_float32)
    except ImportError:
        cv2 = None
    per_call = {name: float("inf") for name in calls}
    for _ in range(30):
        for name, call in calls.items():
            per_call[name] = min(per_call[name], least(lambda: [call() for _ in range(2000)], 1)
                                 / 2000)
    print(f"one call on a {len(square)}-point contour:")
    for name, seconds in per_call.items():
        print(f"  {name:31}  {seconds * 1e6:8.2f} us")
    if traced is None:
        print("  7 traced points: python3-skimage is not installed")
    if cv2 is None:
        print("  cv2.minAreaRect: python3-opencv is not installed")
    else:
        ratio = per_call["rectfit.fit"] / per_call["cv2.minAreaRect"]
        print(f"  rectfit.fit / cv2.minAreaRect    {ratio:8.2f}")
        ratio = (per_call["rectfit.fit, ellipse of 50 points"]
                 / per_call["cv2.minAreaRect, 50 points"])
        print(f"  the same at 50 points            {ratio:8.2f}")


def batch():
    """32 runs of 20000 points, 12 to 30 ms each."""
    return [(rectfit.ellipse(a, 3, 9999), 0.004) for a in np.linspace(4, 6, 32)]


def on_threads(title, task, items):
    single = None
    print(title)
    for workers in (1, 2, 4, 8):
        best, busy = float("inf"), 0.0
        with ThreadPoolExecutor(max_workers=workers) as pool:
            for _ in range(3):
                cpu, start = time.process_time(), time.perf_counter()
                list(pool.map(task, items))
                seconds = time.perf_counter() - start
                if seconds < best:
                    # How many CPUs the process kept busy: the threads that ran at once.
                    best, busy = seconds, (time.process_time() - cpu) / seconds
        single = single or best
        print(f"  {workers} thread(s)  {best * 1e3:8.1f} ms  speed-up {single / best:5.2f}"
              f"  CPUs busy {busy:4.2f}")


def threads():
    runs = batch()
    on_threads(f"a batch of {len(runs)} runs on threads ({os.cpu_count()} CPUs, load "
               f"{os.getloadavg()[0]:.1f}):", lambda r: rectfit.fit(r[0], r[1], 0.02), runs)
    # What the machine gives threads that never hold the interpreter, for comparison.
    data = b"x" * (16 << 20)
    on_threads("the same for SHA-256 of 16 MiB (hashlib lets go of the interpreter):",
               lambda _: hashlib.sha256(data).digest(), range(len(runs)))


def small_contours(count=10000):
    """`count` contours of 8 to 40 points: the closed outlines of that size that scikit-image's
    find_contours traces from four of its sample pictures, in turns until there are `count`
    (random stars without python3-skimage)."""
    try:
        import skimage.data
        import skimage.measure
        outlines = []
        for name, level in (("camera", 0.3), ("coins", 0.3), ("moon", 0.6), ("page", 0.6)):
            picture = getattr(skimage.data, name)().astype(float)
            for contour in skimage.measure.find_contours(picture, level * picture.max()):
                if 8 <= len(contour) <= 40 and np.array_equal(contour[0], contour[-1]):
                    outlines.append(np.ascontiguousarray(contour[:, ::-1]))
    except ImportError:
        random = np.random.default_rng(1)
        outlines = []
        for n in random.integers(8, 41, 500):
            angles = np.sort(random.uniform(0, 2 * np.pi, n - 1))
            radii = random.uniform(3, 5, n - 1)
            ring = np.c_[radii * np.cos(angles) + 5, radii * np.sin(angles) + 5]
            outlines.append(np.vstack([ring, ring[:1]]))
    return [outlines[i % len(outlines)] for i in range(count)]


def many_small():
    """fit_many over 10000 small contours against a plain loop over fit, in turns, warnings
    ignored (a batch that issued each would spend its time printing them)."""
    import warnings
    contours = small_contours()

    def loop():
        return [rectfit.fit(c, 0.25, 0.1) for c in contours]

    calls = {"loop over fit": loop,
             "fit_many": lambda: rectfit.fit_many(contours, 0.25, 0.1),
             "fit_many, threads=1": lambda: rectfit.fit_many(contours, 0.25, 0.1, threads=1)}
    best = {}
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        for _ in range(7):
            for title, call in calls.items():
                best[title] = min(best.get(title, float("inf")), least(call, 1))
    usable = len(os.sched_getaffinity(0))
    print(f"{len(contours)} contours of 8 to 40 points ({usable} usable CPUs, load "
          f"{os.getloadavg()[0]:.1f}):")
    for title, seconds in best.items():
        print(f"  {title:22s} {seconds * 1e3:8.1f} ms  {best['loop over fit'] / seconds:5.2f}"
              " times the loop's speed")
    print(f"  goal: {min(5, 0.4 * usable):.1f} times")


def dask_cluster():
    """fit_many over 500 long runs on a LocalCluster of 1 and of 2 worker processes (one thread
    each), in turns."""
    try:
        import dask
        from dask.distributed import Client, LocalCluster
    except ImportError:
        print("fit_many on Dask: python3-distributed is not installed")
        return
    import tempfile
    contours = [rectfit.ellipse(*LONG_RUN[:3])] * 500
    best = {}
    with tempfile.TemporaryDirectory() as scratch, \
            dask.config.set({"temporary-directory": scratch}):
        for _ in range(2):
            for workers in (1, 2):
                with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                                  dashboard_address=None, local_directory=scratch,
                                  silence_logs=50) as cluster, Client(cluster) as client:
                    client.run(lambda: rectfit.fit_ellipse(5, 3, 100))  # imported everywhere
                    start = time.perf_counter()
                    fits = rectfit.fit_many(contours, *LONG_RUN[3:], client=client)
                    seconds = time.perf_counter() - start
                assert all(isinstance(f, rectfit.Fit) for f in fits)
                best[workers] = min(best.get(workers, float("inf")), seconds)
    print(f"fit_many, {len(contours)} long runs on a Dask LocalCluster (load "
          f"{os.getloadavg()[0]:.1f}):")
    for workers, seconds in best.items():
        print(f"  {workers} worker process(es)  {seconds:7.2f} s  "
              f"speed-up {best[1] / seconds:5.2f}")


def orientation():
    """rectfit.best_orientation of outlines traced by scikit-image, the lattice about 200 lines
    across each, and of the default ellipse."""
    try:
        import skimage.data
        import skimage.measure
    except ImportError:
        print("best_orientation: python3-skimage is not installed")
        return
    traced = []
    for name, level in (("horse", 0.5), ("coins", 100)):
        picture = getattr(skimage.data, name)()
        closed = [c for c in skimage.measure.find_contours(picture, level)
                  if np.array_equal(c[0], c[-1])]
        outline = max(closed, key=len)[:, ::-1]
        step = float(np.max(np.ptp(outline, axis=0))) / 200
        traced.append((f"{name} ({len(outline)} points, step {step:.3g})", outline, step))
    traced.append(("the default ellipse (20000 points, step 0.25)", rectfit.ellipse(), 0.25))
    print(f"best_orientation, threshold 0.1, every CPU (load {os.getloadavg()[0]:.1f}):")
    for title, points, step in traced:
        seconds = least(lambda: rectfit.best_orientation(points, step, 0.1), 5)
        found = rectfit.best_orientation(points, step, 0.1)
        print(f"  {title}: {seconds * 1e3:7.1f} ms, {len(found.tried)} angles, best "
              f"{found.angle:g} degrees, type I {found.optimum.exact_type1:.4f}")


if __name__ == "__main__":
    if "--many" in sys.argv:
        many_small()
        sys.exit()
    if "--small" in sys.argv:
        small_contour()
        sys.exit()
    long_run()
    small_contour()
    conversion()
    threads()
    many_small()
    orientation()
    if "--no-dask" not in sys.argv:
        dask_cluster()
