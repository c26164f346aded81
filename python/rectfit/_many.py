"""Many contours at once: on local threads, or over the workers of a Dask cluster (private: the
public names and their types are rectfit's)."""

import math
import os
from concurrent.futures import ThreadPoolExecutor

from ._values import _count, _thread_count

# A batch is the unit of work sent to a worker: large enough that a worker's round trip is small
# beside its runs, small enough that every worker gets several and none waits on the last.
_BATCHES_PER_WORKER = 4
_MOST_PER_BATCH = 1000


def _fit_batch(contours, step, threshold, optimum, shift_to_axes=False, threads=None,
               lines=None, densify=False):
    """The runs of a batch in order, each failure as its exception in its place. The final exact
    figures (and the optimum when asked) are worked out here, so the caller gets them done. The
    warnings are left to the caller, on its own thread (or machine), to issue at its line."""
    from . import _run_points

    results = []
    for contour in contours:
        try:
            run = _run_points(contour, step, threshold, False, shift_to_axes, lines=lines,
                              densify=densify)
            run.exact_type1
            if optimum:
                run.optimum(threads=threads)
            results.append(run)
        except Exception as error:  # noqa: BLE001 - handed back in the contour's place
            results.append(error)
    return results


def _batches(contours, workers, batch_size):
    size = batch_size or max(1, min(_MOST_PER_BATCH,
                                    math.ceil(len(contours) / (_BATCHES_PER_WORKER * workers))))
    return [contours[i:i + size] for i in range(0, len(contours), size)]


def _processors():
    """The processors this process may run on."""
    try:
        return len(os.sched_getaffinity(0))
    except AttributeError:
        return os.cpu_count() or 1


def _check_number(value, name):
    # A text that reads as a number is no number: each run would refuse it in its place.
    if isinstance(value, (bool, str, bytes)) or not hasattr(type(value), "__float__"):
        raise TypeError(f"{name} must be a number, not {value!r}")
    if not math.isfinite(float(value)):
        raise ValueError(f"{name} must be a finite number, not {float(value)!r}")


def _checked_arguments(step, threshold, batch_size, threads):
    """fit_many's arguments checked before any run: the thread count as the runs take it."""
    _check_number(step, "step")
    _check_number(threshold, "threshold")
    batch_size = _count(batch_size, "batch_size")
    if batch_size is not None and batch_size < 1:
        raise ValueError(f"batch_size must be at least 1, not {batch_size}")
    return _thread_count(threads)


def fit_many(contours, step=0.25, threshold=0.1, optimum=False, client=None, *,
             batch_size=None, shift_to_axes=False, threads=None, lines=None, densify=False):
    """Runs :func:`fit` on many contours, on local threads or over a Dask cluster's workers.

    The contours are cut into batches; each batch runs on one worker (a thread without a
    client, a worker of `client` with one), and the results come back in the order of the
    contours. A contour that fails gives its exception in its place, and the others run on.
    Each result has its final exact figures, and with `optimum` its :meth:`Fit.optimum`,
    already worked out, so reading them costs the caller nothing. The runs' warnings are
    issued once the results are back, on the calling thread, at the caller's line, as
    :func:`fit` issues them.

    Parameters
    ----------
    contours : iterable
        The contours, each anything :func:`fit` takes.
    step : float, default 0.25
        The step of every run.
    threshold : float, default 0.1
        The threshold of every run.
    optimum : bool, default False
        Whether to find each run's best reachable rectangle too (``fit.optimum()``).
    client : dask.distributed.Client, optional
        A client of the cluster to run on; on this machine's threads (as many as the
        processors this process may use) when None. Each worker must be able to import
        rectfit.
    batch_size : int, optional
        Contours per batch; by default each worker gets about four batches (at most 1000
        contours each).
    shift_to_axes : bool, default False
        As for :func:`fit`: each contour's lower-left corner moved to the origin first.
    threads : int, optional
        The threads of each optimum's search, as ``fit.optimum(threads=...)`` takes them
        (the optimum is kept under this count); one per processor when None. The runs
        themselves already share the processors, so 1 often does best with `optimum`.
    lines : float, optional
        Each contour's own step: the longer side of its bounding box divided by this (in
        place of `step`), as for :func:`fit`.
    densify : bool, default False
        As for :func:`fit`: points inserted so that no segment is longer than step / 4.

    Returns
    -------
    list of Fit or Exception
        One per contour, in order: its Fit, or the exception its run raised.

    Raises
    ------
    ValueError
        For a step or threshold that is not a finite number, fewer than 1 thread or a batch
        size below 1 (before any run).
    TypeError
        For a step or threshold that is no number (a text too), and a thread count or batch
        size that is no whole number (before any run).

    Examples
    --------
    >>> runs = rectfit.fit_many([rectfit.ellipse(5, 3, n) for n in (10, 100)], 0.25, 0.1)
    >>> [run.moves for run in runs]
    [5, 7]

    On a cluster (``dask.distributed``, Debian's python3-distributed):

    >>> from dask.distributed import Client, LocalCluster  # doctest: +SKIP
    >>> client = Client(LocalCluster(n_workers=2, threads_per_worker=1))  # doctest: +SKIP
    >>> runs = rectfit.fit_many(contours, 0.25, 0.1, client=client)  # doctest: +SKIP
    """
    from . import _issue_warnings

    threads = _checked_arguments(step, threshold, batch_size, threads)
    contours = list(contours)
    if not contours:
        return []
    options = {"step": step, "threshold": threshold, "optimum": optimum,
               "shift_to_axes": shift_to_axes, "threads": threads, "lines": lines,
               "densify": densify}
    if client is None:
        workers = _processors()
        batches = _batches(contours, workers, batch_size)
        with ThreadPoolExecutor(max_workers=min(workers, len(batches))) as pool:
            done = list(pool.map(lambda batch: _fit_batch(batch, **options), batches))
    else:
        workers = max(1, len(client.scheduler_info().get("workers", {})))
        batches = _batches(contours, workers, batch_size)
        # Scattered first, so that the contours go to the workers once, not in the task graph.
        scattered = client.scatter(batches)
        done = client.gather(client.map(_fit_batch, scattered, **options, pure=False))
    results = [result for batch in done for result in batch]
    for result in results:
        if not isinstance(result, Exception):
            _issue_warnings(result, 1)
    return results


fit_many.__module__ = "rectfit"
