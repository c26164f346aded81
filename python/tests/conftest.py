"""What the module's tests share: rectfit-cli run on the same inputs, and exact comparisons."""

import csv
import json
import math
import os
import pathlib
import subprocess

import pytest

SOURCE = pathlib.Path(os.environ.get("RECTFIT_SOURCE", pathlib.Path(__file__).parents[2]))


def cli_path():
    path = os.environ.get("RECTFIT_CLI", str(SOURCE / "build" / "cli" / "rectfit-cli"))
    if not os.access(path, os.X_OK):
        pytest.fail(f"rectfit-cli not found at {path} (set RECTFIT_CLI)")
    return path


def run_cli(*arguments):
    """rectfit-cli in the C locale; returns the finished process."""
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    return subprocess.run([cli_path(), "--locale", "C", *arguments], capture_output=True,
                          text=True, env=env, check=False)


def cli_results(tmp_path, *arguments):
    """rectfit-cli's --json object and its --records rows for the run given by `arguments`."""
    records = tmp_path / "records.csv"
    done = run_cli("--json", "--records", str(records), *arguments)
    assert done.returncode == 0, done.stderr
    # "-0" must stay a negative zero, so every number is read as a float.
    results = json.loads(done.stdout, parse_int=float)
    with open(records, newline="") as table:
        rows = list(csv.DictReader(table))
    return results, rows


def bits(value):
    """A figure as its exact bits: None stays None, NaN and an empty CSV field mean absent."""
    if value is None or value == "":
        return None
    value = float(value)
    return None if math.isnan(value) else value.hex()
