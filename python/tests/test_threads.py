"""Runs on several threads at once each get their own right results."""

from concurrent.futures import ThreadPoolExecutor

import numpy as np

import rectfit
from conftest import SOURCE, bits

STAR = rectfit.read_contour(SOURCE / "docs/contours/star.txt")


def batch():
    """Runs of different lengths and contours, so that the threads overlap in every phase."""
    runs = [lambda a=a, n=n: rectfit.fit_ellipse(a, 3, n, 0.01, 0.05)
            for a in (4, 5, 6) for n in (500, 2000, 10000)]
    runs += [lambda d=d: rectfit.fit(STAR - d, 0.05, 0.05) for d in (0.0, 1.5, 7.0)]
    runs += [lambda n=n: rectfit.fit(rectfit.ellipse(5, 3, n), 0.02, 0.03) for n in (700, 3000)]
    return runs


def figures(fit):
    records = fit.records
    return (fit.moves, bits(fit.type1), bits(fit.type2), bits(fit.exact_type1),
            bits(fit.exact_type2), fit.edges.tolist(),
            [bits(v) for v in np.concatenate([records.type2, records.exact_type1,
                                              records.cut_area.ravel()])])


def test_threads_running_at_once_get_each_their_own_results():
    runs = batch()
    alone = [figures(run()) for run in runs]
    with ThreadPoolExecutor(max_workers=8) as pool:
        together = list(pool.map(lambda run: figures(run()), runs * 3))
    assert together == alone * 3


def test_threads_share_one_fits_exact_figures():
    fit = rectfit.fit_ellipse(5, 3, 9999, 0.01, 0.02)
    with ThreadPoolExecutor(max_workers=8) as pool:
        seen = list(pool.map(lambda _: figures(fit), range(16)))
    assert seen == [figures(fit)] * 16
