#!/usr/bin/env python3
"""Validates rectfit-cli's JSON against docs/rectfit-cli.schema.json: every JSON output of the
golden runs, and the lines of batch runs that fail in each kind, with a file name that is not
UTF-8 among them. Usage: check_schema.py CLI SOURCE_TREE"""

import base64
import json
import os
import subprocess
import sys
import tempfile

import jsonschema

cli, top = sys.argv[1], sys.argv[2]
with open(os.path.join(top, "docs", "rectfit-cli.schema.json"), encoding="utf-8") as f:
    schema = json.load(f)
jsonschema.Draft202012Validator.check_schema(schema)
validator = jsonschema.Draft202012Validator(schema)
failures = []


def check(where, data):
    """Every line of data (bytes) is strict UTF-8 and an object the schema takes; returns them."""
    objects = []
    for number, line in enumerate(data.decode("utf-8").splitlines(), 1):
        item = json.loads(line)
        for error in validator.iter_errors(item):
            failures.append(f"{where}:{number}: {error.message} at {list(error.absolute_path)}")
        objects.append(item)
    return objects


def run(folder, *args):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    return subprocess.run([cli, "--locale", "C", *args], cwd=folder, env=env,
                          capture_output=True, check=False)


with tempfile.TemporaryDirectory() as work:
    golden = os.path.join(work, "golden")
    subprocess.run([os.path.join(top, "scripts", "golden-outputs.sh"), cli, golden], check=True,
                   env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    outputs = sorted(n for n in os.listdir(golden) if n.endswith(".json"))
    assert outputs, "the golden runs wrote no JSON"
    for name in outputs:
        with open(os.path.join(golden, name), "rb") as f:
            check(name, f.read())

    files = {
        b"square.txt": b"0 0\n4 0\n4 3\n0 3\n",
        b"square.csv": b"x,y\n0,0\n4,0\n4,3\n0,3\n",
        b"bad.csv": b"x,y\n0,0\n4,abc\n",
        b"bad.wkt": b"POINT (1 2)\n",
        b"bad.txt": b"0 0\nx 1\n",
        b"empty.txt": b"",
        b"caf\xe9-\xff.txt": b"0 0\n4 0\n4 3\n0 3\n",
        "квадрат.geojson".encode(): b'{"type":"Polygon","coordinates":[[[0,0],[4,0],[4,3],[0,0]]]}',
    }
    for name, text in files.items():
        with open(os.path.join(work.encode(), name), "wb") as f:
            f.write(text)
    names = list(files) + [b"missing.txt"]
    batch = run(work.encode(), "--jsonl", *names)
    lines = check("--jsonl", batch.stdout)
    assert len(lines) == len(names), batch.stdout
    kinds = {line["kind"] for line in lines if "error" in line}
    assert kinds == {"file", "layout", "number", "floating-point"}, kinds
    # The name that is not UTF-8 keeps every byte.
    odd = lines[names.index(b"caf\xe9-\xff.txt")]["inputs"]["file"]
    assert base64.b64decode(odd["bytes"]) == b"caf\xe9-\xff.txt", odd
    assert odd["text"] == "caf\ufffd-\ufffd.txt", odd
    assert lines[names.index("квадрат.geojson".encode())]["inputs"]["file"] == "квадрат.geojson"

    optimum = run(work, "--json", "--optimum", "square.csv")
    assert optimum.returncode == 0, optimum.stderr
    check("--optimum", optimum.stdout)
    best = run(work, "--json", "--best", "--optimum", "square.csv")
    assert best.returncode == 0, best.stderr
    check("--best", best.stdout)
    for args in (["--json", "--angle", "30", "--optimum", "square.csv"],
                 ["--json", "--angle", "30", "--best", "square.csv"],
                 ["--json", "--optimum", "--orientation", "best", "square.csv"]):
        turned = run(work, *args)
        assert turned.returncode == 0, turned.stderr
        check(" ".join(args), turned.stdout)
    # A layer's features, one a MultiPolygon with a hole, one without a geometry.
    with open(os.path.join(work, "layer.geojson"), "w", encoding="utf-8") as f:
        json.dump({"type": "FeatureCollection", "features": [
            {"type": "Feature", "id": 7, "properties": {"name": "lake"},
             "geometry": {"type": "MultiPolygon", "coordinates": [
                 [[[0, 0], [6, 0], [6, 4], [0, 4], [0, 0]], [[1, 1], [2, 1], [2, 2], [1, 1]]],
                 [[[8, 0], [9, 0], [9, 1], [8, 0]]]]}},
            {"type": "Feature", "properties": {}, "geometry": None}]}, f)
    for args in (["--optimum"], ["--optimum", "--orientation", "best"], [],
                 ["--best"], ["--best", "--optimum", "--tolerance", "1e-6"]):
        layer = run(work, "--jsonl", "--each-feature", "--lines", "20", *args, "layer.geojson")
        assert len(check("--each-feature " + " ".join(args), layer.stdout)) == 2, layer.stderr
    for args in (["--jsonl", "--threshold", "abc", "square.txt"], ["--json", "--bogus"]):
        usage = run(work, *args)
        assert usage.returncode == 2, usage
        assert [line["kind"] for line in check(" ".join(args), usage.stdout)] == ["usage"]

if failures:
    print("\n".join(failures))
    sys.exit(1)
print(f"{len(outputs)} golden outputs and the batch lines fit the schema")
