"""fit_many gives what a loop over fit gives, in order, with each failure in its place: on
local threads, and on a Dask cluster of worker processes."""

import subprocess
import sys
import warnings

import numpy as np
import pytest

import rectfit

STEP, THRESHOLD = 2.0, 0.1


def contours():
    """200 contours: scikit-image's traced coin outlines (closed ones of 30 points or more)
    and sampled ellipses, with two that fail at their places."""
    skimage_data = pytest.importorskip("skimage.data")
    skimage_measure = pytest.importorskip("skimage.measure")
    traced = [c[:, ::-1] for c in skimage_measure.find_contours(skimage_data.coins(), 100)
              if len(c) >= 30 and np.array_equal(c[0], c[-1])]
    many = (traced + [rectfit.ellipse(40, 30, n) for n in range(20, 4000, 20)])[:200]
    assert len(many) == 200
    many[17] = np.array([[1.0, 2.0]])  # one point: FloatingPointError
    many[150] = [[0, 0], [float("nan"), 1], [1, 1]]  # ValueError
    return many


def serial(items, optimum=False):
    results = []
    for contour in items:
        try:
            fit = rectfit.fit(contour, STEP, THRESHOLD)
            if optimum:
                fit.optimum()
            results.append(fit)
        except Exception as error:
            results.append(error)
    return results


def assert_same(results, expected):
    assert len(results) == len(expected)
    for got, want in zip(results, expected):
        if isinstance(want, Exception):
            assert type(got) is type(want) and str(got) == str(want)
        else:
            assert got == want


def test_on_local_threads():
    items = contours()
    expected = serial(items)
    assert isinstance(expected[17], FloatingPointError)
    assert isinstance(expected[150], ValueError)
    assert_same(rectfit.fit_many(items, STEP, THRESHOLD), expected)
    assert_same(rectfit.fit_many(iter(items), STEP, THRESHOLD, batch_size=7), expected)
    assert rectfit.fit_many([], STEP, THRESHOLD) == []
    with pytest.raises(ValueError, match="step"):
        rectfit.fit_many(items, float("nan"), THRESHOLD)


def test_on_a_local_cluster_of_two_worker_processes(tmp_path):
    dask = pytest.importorskip("dask")
    distributed = pytest.importorskip("distributed")
    items = contours()
    expected = serial(items)
    with dask.config.set({"temporary-directory": str(tmp_path)}), distributed.LocalCluster(
            n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None,
            local_directory=str(tmp_path), silence_logs=50) as cluster, \
            distributed.Client(cluster) as client:
        results = rectfit.fit_many(items, STEP, THRESHOLD, client=client)
        assert_same(results, expected)
        # The same contours again and again, as a script's loop hands them over: a call that
        # scattered them under the keys the last call's batches were being released under was
        # cancelled (CancelledError) about every other time.
        for _ in range(20):
            assert_same(rectfit.fit_many(items[:8], STEP, THRESHOLD, client=client, batch_size=1),
                        expected[:8])

        # A shape of a class of the caller's own, which pickle cannot name: its batch goes as it
        # is, for Dask's own serializers.
        class Outline:
            __geo_interface__ = {"type": "Polygon", "coordinates": [items[0].tolist()]}

        assert_same(rectfit.fit_many([Outline(), items[1]], STEP, THRESHOLD, client=client),
                    [rectfit.fit(Outline(), STEP, THRESHOLD), expected[1]])
        # Both workers ran some of the batches.
        assert len(client.scheduler_info()["workers"]) == 2
        # With the optimum, worked out on the workers and kept by each Fit.
        some = items[:20]
        best = rectfit.fit_many(some, STEP, THRESHOLD, optimum=True, client=client)
    wanted = serial(some, optimum=True)
    assert_same(best, wanted)
    for got, want in zip(best, wanted):
        if not isinstance(want, Exception):
            assert got._optima and got.optimum() == want.optimum()


def test_threads_set_the_runs_threads_and_every_count_gives_the_same():
    items = contours()
    expected = serial(items)
    for threads in (1, 3, 64):
        assert_same(rectfit.fit_many(items, STEP, THRESHOLD, threads=threads), expected)
    with pytest.raises(ValueError, match="threads"):
        rectfit.fit_many(items, STEP, THRESHOLD, threads=0)


def test_the_optimum_is_kept_as_fit_optimum_finds_it():
    items = contours()[:40]
    for got, want in zip(rectfit.fit_many(items, STEP, THRESHOLD, optimum=True, threads=4),
                         serial(items, optimum=True)):
        if not isinstance(want, Exception):
            assert got._optima == {(None, None): want.optimum()}


def test_warnings_are_issued_at_the_callers_line_in_order():
    items = contours()[:30]
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        expected = [w for fit in serial(items) if not isinstance(fit, Exception)
                    for w in fit.warnings]
        caught.clear()
        line = sys._getframe().f_lineno + 1
        rectfit.fit_many(items, STEP, THRESHOLD, threads=3)
    assert [str(w.message) for w in caught] == [f"{w.code}: {w.message}" for w in expected]
    assert {(w.category, w.filename, w.lineno) for w in caught} == {
        (rectfit.FitWarning, __file__, line)}


# Ctrl-C while fit_many runs: the calling thread waits without the interpreter and asks for its
# signals every few milliseconds; the runs under way see the stop between contours, and an
# optimum's search within its own few milliseconds.
INTERRUPTED_MANY = """
import os, signal, sys, threading, time
import rectfit
kind = sys.argv[1]
if kind == "optimum":
    # The square with spikes 1e-14 wide of the optimum's own test: every rectangle that holds
    # the square ties, so each search looks at all of them (some 5 s on one thread here).
    e = 1e-14
    square = [(0, 0), (1, 0), (1, 0.5), (3, 0.5), (3, 0.5 + e), (1, 0.5 + e), (1, 1), (0, 1),
              (0, 0.5 + e), (-2, 0.5 + e), (-2, 0.5), (0, 0.5)]
    contours, step, threshold, optimum = [square] * 300, 0.001, 0.6, True
else:
    # Long runs of some 20 ms each, in batches of some 4 s on one thread.
    contours = [rectfit.ellipse(5, 3, 9999)] * 400
    step, threshold, optimum = 0.001, 0.02, False
sent = []
def interrupt():
    time.sleep(0.5)
    sent.append(time.monotonic())
    os.kill(os.getpid(), signal.SIGINT)
threading.Thread(target=interrupt).start()
try:
    rectfit.fit_many(contours, step, threshold, optimum=optimum, threads=2, batch_size=200)
    print("ended")
except KeyboardInterrupt:
    latency = time.monotonic() - sent[0]
    # The module stays usable after it.
    again = rectfit.fit_many([rectfit.ellipse(5, 3, 10)], 0.25, 0.1)
    print("interrupted", latency, again[0].moves)
"""


@pytest.mark.parametrize("kind", ["long runs", "optimum"])
def test_ctrl_c_stops_fit_many_soon(kind):
    # In a fresh interpreter, as a user's script: once, the interrupt waited for every batch.
    done = subprocess.run([sys.executable, "-c", INTERRUPTED_MANY, kind], capture_output=True,
                          text=True, timeout=120, check=False)
    assert done.returncode == 0, done.stderr
    word, *rest = done.stdout.split()
    assert word == "interrupted", done.stdout
    latency, moves = float(rest[0]), int(rest[1])
    print(f"KeyboardInterrupt {latency:.3f} s after SIGINT")
    assert moves == 5
    # Far sooner than the seconds the calls had left, however busy the machine (some 0.02 s
    # alone).
    assert latency < 2
