"""A program whose first calls of the module come from several threads at once, before anything
has imported NumPy: every public function ends, on every thread, with its result. Each case runs
in a fresh interpreter, in the order such a program has."""

import subprocess
import sys

import pytest

from conftest import SOURCE

STAR = SOURCE / "docs" / "contours" / "star.txt"
SQUARE = "[[0, 0], [4, 0], [4, 3], [0, 3], [0, 0]]"

# What each thread calls first.
CALLS = {
    "ellipse": "rectfit.ellipse(5, 3, 100)",
    "read_contour": f"rectfit.read_contour({str(STAR)!r})",
    "fit": f"rectfit.fit({SQUARE}, 0.25, 0.1)",
    "fit_ellipse": "rectfit.fit_ellipse(5, 3, 100, 0.25, 0.1)",
    "exact_errors": f"rectfit.exact_errors({SQUARE}, rectfit.Rectangle(0, 2, 0, 2))",
    "optimum": "rectfit.optimum(rectfit.fit_ellipse(5, 3, 100, 0.25, 0.1))",
    "a fit's arrays": "rectfit.fit_ellipse(5, 3, 100, 0.25, 0.1).edges",
    "a fit's records": "rectfit.fit_ellipse(5, 3, 100, 0.25, 0.1).records.exact_type1",
    "a fit's optimum": "rectfit.fit_ellipse(5, 3, 100, 0.25, 0.1).optimum()",
}

# Where the program imports the module: before it starts the threads, or in each thread.
ORDERS = {
    "imported first": ("import rectfit", "pass"),
    "imported by each thread": ("pass", "import rectfit"),
}

THREADS = 8

PROGRAM = """
import sys
import threading

assert "numpy" not in sys.modules, "something imported NumPy before the program began"
{before}
together = threading.Barrier({threads})
done = []


def first_call():
    {inside}
    together.wait()
    {call}
    done.append(True)


threads = [threading.Thread(target=first_call) for _ in range({threads})]
for thread in threads:
    thread.start()
for thread in threads:
    thread.join()
print(len(done))
"""

# A guard against a program that never ends, far beyond the second such a run takes.
HANG_GUARD_SECONDS = 120


@pytest.mark.parametrize("before, inside", ORDERS.values(), ids=ORDERS.keys())
@pytest.mark.parametrize("call", CALLS.values(), ids=CALLS.keys())
def test_first_calls_from_threads_before_numpy_end(call, before, inside):
    program = PROGRAM.format(before=before, inside=inside, call=call, threads=THREADS)
    try:
        done = subprocess.run([sys.executable, "-c", program], capture_output=True, text=True,
                              timeout=HANG_GUARD_SECONDS, check=False)
    except subprocess.TimeoutExpired:
        pytest.fail(f"still running after {HANG_GUARD_SECONDS} s: the threads hang")
    assert (done.returncode, done.stdout, done.stderr) == (0, f"{THREADS}\n", "")
