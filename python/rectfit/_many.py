"""Many contours at once: on local threads, or over the workers of a Dask cluster (private: the
public names and their types are rectfit's)."""

import math
import os
import pickle
import warnings

import numpy as np

from ._values import FitWarning, Optimum, _count, _fit_warnings_ignored, _thread_count

# A batch is the unit of work sent to a Dask worker: large enough that its runs outweigh the
# worker's round trip (the task, the contours there and the Fits back), small enough that every
# worker gets several and none waits on the last.
_BATCHES_PER_WORKER = 4
_LEAST_POINTS_PER_BATCH = 200_000


def _batch_points(contour, plain, points_of, parts_of, is_one_ring):
    """The points a batch runs `contour` on as fit would, or None where fit takes another way
    (a shape of holes or parts; every contour unless `plain`: lines= or densify=), which the
    batch then takes too. An array is no shape."""
    if not plain:
        return None
    if type(contour) is np.ndarray:
        return points_of(contour, False)
    parts = parts_of(contour)
    if parts is None:
        return points_of(contour, False)
    return points_of(parts[0][0], False) if is_one_ring(parts) else None


def _fit_batch(contours, step, threshold, optimum, shift_to_axes=False, threads=1, lines=None,
               densify=False, texts=True):
    """The runs of a batch in order on `threads` threads, each failure as its exception in its
    place, with the texts of each run's warnings. The contours are converted first, then run
    together with the interpreter let go once (a shape that fit runs otherwise, or every
    contour with lines= or densify=, runs as fit runs it, one after another). The final exact
    figures, the warnings' texts (and the optimum when asked) are worked out here, so the
    caller gets them done. The warnings are left to the caller, on its own thread (or
    machine), to issue at its line; without `texts` (for a caller whose filters drop them) the
    batch's runs leave their texts out."""
    from . import (_POINTS_SOURCE, _is_one_ring, _parts_of, _points_of, _rectfit, _run_inputs,
                   _run_points)
    from ._values import Fit

    plain = lines is None and not densify
    results = [(None, ())] * len(contours)
    places, converted = [], []
    for place, contour in enumerate(contours):
        if plain and type(contour) is np.ndarray and contour.ndim == 2 and contour.dtype != object:
            # An (N, 2) array is taken as it is, as fit takes it.
            converted.append(contour)
            places.append(place)
            continue
        try:
            points = _batch_points(contour, plain, _points_of, _parts_of, _is_one_ring)
            if points is not None:
                converted.append(points)
                places.append(place)
                continue
            fit = _run_points(contour, step, threshold, False, shift_to_axes, lines=lines,
                              densify=densify)
            fit.exact_type1
            if optimum:
                fit.optimum()
            results[place] = (fit, _texts_of(fit) if texts else ())
        except Exception as error:  # noqa: BLE001 - handed back in the contour's place
            results[place] = (error, ())
    runs = _rectfit.fit_batch(converted, step, threshold, shift_to_axes, optimum, threads, Fit,
                              _run_inputs(_POINTS_SOURCE, step, threshold), texts)
    if optimum:
        for place, (fit, best, texts) in zip(places, runs):
            if not isinstance(fit, Exception):
                fit._optimum_cache()[(None, None)] = Optimum._of(best)
            results[place] = (fit, texts)
    elif len(places) == len(results):
        return runs
    else:
        for place, result in zip(places, runs):
            results[place] = result
    return results


def _texts_of(fit):
    """The texts a run's warnings are issued with."""
    return tuple(f"{w.code}: {w.message}" for w in fit.warnings)


def _packed(batch):
    """A batch (of contours or of results) pickled whole, so that Dask sends it as one buffer
    instead of serializing each of its thousands of small items on its own (some 20 µs each,
    more than a small contour's run); a batch that pickle cannot take goes as it is, to Dask's
    own serializers. A batch is a list, so the bytes say which it is."""
    try:
        return pickle.dumps(batch, protocol=pickle.HIGHEST_PROTOCOL)
    except Exception:  # noqa: BLE001 - left to Dask, which may know the items
        return batch


def _unpacked(batch):
    return pickle.loads(batch) if isinstance(batch, bytes) else batch


def _fit_packed_batch(batch, **options):
    """_fit_batch of a batch as _packed sent it, on a Dask worker, the results packed again."""
    return _packed(_fit_batch(_unpacked(batch), **options))


def _batch_size(contours, workers):
    """Contours per Dask batch: about _BATCHES_PER_WORKER a worker, but never fewer points than
    _LEAST_POINTS_PER_BATCH in one (unless that leaves a worker without a batch)."""
    points = sum(len(c) if hasattr(c, "__len__") else 1 for c in contours)
    per_point = max(1, math.ceil(_LEAST_POINTS_PER_BATCH * len(contours) / max(1, points)))
    size = max(math.ceil(len(contours) / (_BATCHES_PER_WORKER * workers)), per_point)
    return max(1, min(size, math.ceil(len(contours) / workers)))


def _batches(contours, size):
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

    Without a client, the contours are converted, then run on `threads` threads with the
    interpreter let go once for all of them; with one, they are cut into batches, each run
    on one worker of `client`. The results come back in the order of the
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
        A client of the cluster to run on; on this machine's threads when None. Each worker
        must be able to import rectfit.
    batch_size : int, optional
        Contours per batch. Without a client, all in one by default (each batch lets go of the
        interpreter once); with one, each worker gets about four batches, of at least some
        200000 points each (fewer only where that would leave a worker without one).
    shift_to_axes : bool, default False
        As for :func:`fit`: each contour's lower-left corner moved to the origin first.
    threads : int, optional
        The threads the runs share: as many as the processors this process may run on when
        None (with a client, the threads of each batch on its worker: 1 when None). Each
        optimum's search runs as ``fit.optimum()`` runs it, and is kept as its answer.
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
    KeyboardInterrupt
        For Ctrl-C (or whatever the handler of SIGINT raises), within some milliseconds beyond
        the runs under way; no result is kept.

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
    threads = _checked_arguments(step, threshold, batch_size, threads)
    contours = list(contours)
    if not contours:
        return []
    options = {"step": step, "threshold": threshold, "optimum": optimum,
               "shift_to_axes": shift_to_axes, "lines": lines, "densify": densify}
    if client is None:
        # One call for every batch (all the contours by default): the interpreter is let go once
        # and taken back once, and the runs share `threads` threads.
        threads = threads or _processors()
        # Where the filters drop every FitWarning the runs need not write their texts.
        texts = not _fit_warnings_ignored()
        done = [_fit_batch(batch, threads=threads, texts=texts, **options)
                for batch in _batches(contours, batch_size or len(contours))]
    else:
        workers = max(1, len(client.scheduler_info().get("workers", {})))
        batches = _batches(contours, batch_size or _batch_size(contours, workers))
        # Scattered first, so that the contours go to the workers once, not in the task graph;
        # under keys of their own, since a call on the same contours again would take the keys
        # of the last call's batches while the scheduler releases them, and be cancelled.
        scattered = client.scatter([_packed(batch) for batch in batches], hash=False)
        done = [_unpacked(batch) for batch in client.gather(client.map(
            _fit_packed_batch, scattered, threads=threads or 1, **options, pure=False))]
    results = [result for batch in done for result, _ in batch]
    if _fit_warnings_ignored():
        return results
    # As _issue_warnings issues them, from the texts the batch wrote, in the contours' order
    # (made here for runs whose batch left them out, when the filters changed meanwhile).
    warn = warnings.warn
    for batch in done:
        for result, texts in batch:
            if not texts and not isinstance(result, Exception) and result._native.warned:
                texts = _texts_of(result)
            for text in texts:
                warn(text, FitWarning, stacklevel=2)
    return results


fit_many.__module__ = "rectfit"
