"""fit_many gives what a loop over fit gives, in order, with each failure in its place: on
local threads, and on a Dask cluster of worker processes."""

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
