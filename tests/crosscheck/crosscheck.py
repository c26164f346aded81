#!/usr/bin/env python3
"""An independent transcription of the approximation, to cross-check rectfit-cli.

Written apart from the C++ code, in plain Python: the ellipse's extended-precision steps are
emulated exactly with rationals rounded to a 64-bit significand, everything else is double
arithmetic in the same order. Usage: crosscheck.py RECTFIT_CLI. Runs a table of ellipses and
contour files through both and requires the point count, the edge sequence, both errors and the
final rectangle to agree bit for bit.
"""
import json
import math
import os
import random
import subprocess
import sys
import tempfile
from fractions import Fraction as F

def round_bits(q, bits):
    # round a Fraction to nearest with `bits` significand bits, ties to even
    if q == 0: return F(0)
    sign = -1 if q < 0 else 1
    q = abs(q)
    e = q.numerator.bit_length() - q.denominator.bit_length()
    # find e with 2^e <= q < 2^(e+1)
    while F(2)**e > q: e -= 1
    while F(2)**(e+1) <= q: e += 1
    scale = F(2)**(bits-1-e)
    m = q*scale
    fl = m.numerator // m.denominator
    rem = m - fl
    if rem > F(1,2) or (rem == F(1,2) and fl % 2 == 1): fl += 1
    return sign*F(fl)/scale

def ext(q): return round_bits(q, 64)
def dbl(q):
    return float(round_bits(q, 53))

def ext_sqrt(q):
    assert q >= 0
    if q == 0: return F(0)
    # integer sqrt with enough precision then round
    scale = 2**200
    n = q.numerator * scale*scale // q.denominator
    r = math.isqrt(n)
    # exact-ish: r/scale approx sqrt(q) with error < 1/scale; round to 64 bits
    approx = F(r, scale)
    # adjust sticky: if r*r != n, add tiny
    if r*r != n * 1 or (q.numerator*scale*scale) % q.denominator:
        approx += F(1, scale*4)
    return round_bits(approx, 64)

def ellipse(a, b, n):
    pts = []
    A, B, N = F(a), F(b), F(n)
    step = ext(F(2)*A/N)
    x = -a
    while x <= a:
        xi = x
        r = ext_sqrt(ext(ext(A*A) - ext(F(xi)*F(xi))))
        y = dbl(ext(ext(r*B)/A))
        pts.append((xi, y))
        x = dbl(F(x) + step)
    x = a
    while -a <= x:
        xi = x
        r = ext_sqrt(ext(ext(A*A) - ext(F(xi)*F(xi))))
        y = dbl(ext(ext(-r*B)/A))
        if y == 0: y = -0.0
        pts.append((xi, y))
        x = dbl(F(x) - step)
    return pts

def run(pts, box, step, minerr, source, state=None):
    X = [None]+[p[0] for p in pts]; Y=[None]+[p[1] for p in pts]
    N = len(pts)
    bxmax, bxmin, bymax, bymin = box
    if state is None:
        state = dict(E2={}, CUT={}, CH={}, score=[0.0]*5)
    E2, CUT, CH, score = state['E2'], state['CUT'], state['CH'], state['score']
    s0 = (bxmax-bxmin)*(bymax-bymin)
    ca = 0.0
    for i in range(1, N):
        t = abs(X[i]-X[i+1])*abs(Y[i]+Y[i+1])/2
        if source == 1 and X[i] > X[i+1]: t = -t
        ca += t
    ca = abs(ca)
    E2[(1,1)] = (s0-ca)/s0
    CH[1] = 1
    sc = 1
    while E2.get((sc, CH[sc]), 0.0) > minerr:
        cxmax = bxmax-step; cxmin = bxmin+step; cymax = bymax-step; cymin = bymin+step
        carea = [None, (cxmax-bxmin)*(bymax-bymin), (bxmax-cxmin)*(bymax-bymin),
                 (bxmax-bxmin)*(cymax-bymin), (bxmax-bxmin)*(bymax-cymin)]
        clip = [0.0]*9
        bands = {1:(bxmin,cxmax),5:(cxmax,bxmax),2:(cxmin,bxmax),6:(bxmin,cxmin),
                 3:(bymin,cymax),7:(cymax,bymax),4:(cymin,bymax),8:(bymin,cymin)}
        for i in range(1, N):
            x1,x2,y1,y2 = X[i],X[i+1],Y[i],Y[i+1]
            for k in (1,5,2,6,3,7,4,8):
                lo,hi = bands[k]
                if k in (1,5,2,6):
                    if not (lo <= x1 <= hi): continue
                    w = abs(abs(x1)-abs(x2)); t = 0.0
                    if bymin <= y1 <= bymax: t = w*(abs(y1)+abs(y2))/2
                    if y1 >= bymax: t = w*bymax if k in (1,5) else w*abs(bymax)
                    if y1 <= bymin: t = w*abs(bymin)
                    if source == 1 and x1 > x2: t = -t
                else:
                    if not (lo <= y1 <= hi): continue
                    h = abs(abs(y1)-abs(y2)); t = 0.0
                    if bxmin <= x1 <= bxmax: t = h*(abs(x1)+abs(x2))/2
                    if x1 <= bxmin: t = h*abs(bxmin)
                    if x1 >= bxmax: t = h*abs(bxmax)
                    if source == 1 and y1 > y2: t = -t
                clip[k] += t
        if source == 1: clip = [abs(c) for c in clip]
        r = sc+1
        for j in range(1,5):
            if carea[j] != 0: E2[(r,j)] = (carea[j]-clip[j])/carea[j]
            CUT[(r,j)] = clip[4+j]
        sc = r
        for j in range(1,5):
            if clip[4+j] != 0: score[j] = E2.get((r,j),0.0)/clip[4+j]
        best = -1e20; ch = 1
        for j in range(1,5):
            if score[j] > best: best = score[j]; ch = j
        if ch == 1: bxmax -= step
        elif ch == 2: bxmin += step
        elif ch == 3: bymax -= step
        else: bymin += step
        CH[sc] = ch
        if bymin > bymax or bxmin > bxmax: break
    wa = 0.0
    for r in range(2, sc+1): wa += CUT[(r, CH[r])]
    t1 = wa/ca
    t2 = E2.get((sc, CH[sc]), 0.0)
    return dict(points=N, contour_area=ca, moves=sc-1, type1=t1, type2=t2 if t2 >= 0 else 0.0,
                rectangle=dict(xmin=bxmin,xmax=bxmax,ymin=bymin,ymax=bymax),
                edges=[CH[r] for r in range(2, sc+1)])


def read_contour(path):
    """The contour file as the reader takes well-formed files: x y per line, shifted onto the axes."""
    tokens = open(path).read().split()
    pts = [(float(tokens[i]), float(tokens[i + 1])) for i in range(0, len(tokens), 2)]
    ymin = min(p[1] for p in pts)
    if ymin < 0:
        pts = [(x, y - ymin) for x, y in pts]
    xmin = min(p[0] for p in pts)
    if xmin < 0:
        pts = [(x - xmin, y) for x, y in pts]
    xs = [p[0] for p in pts]
    ys = [p[1] for p in pts]
    return pts, (max(xs), min(xs), max(ys), min(ys))


DIAMOND = [(0, 1), (0.25, 1.25), (0.5, 1.5), (0.75, 1.75), (1, 2), (1.25, 1.75), (1.5, 1.5),
           (1.75, 1.25), (2, 1), (1.75, 0.75), (1.5, 0.5), (1.25, 0.25), (1, 0), (0.75, 0.25),
           (0.5, 0.5), (0.25, 0.75), (0, 1)]


def random_star(seed, n):
    rng = random.Random(seed)
    pts = []
    for i in range(n):
        a = 2 * math.pi * i / n
        r = rng.uniform(1, 3)
        pts.append((round(r * math.cos(a) * 1000) / 1000, round(r * math.sin(a) * 1000) / 1000))
    return pts + [pts[0]]


def main():
    cli = sys.argv[1]
    ellipses = [("5", "3", "10", "0.25", "0.1"), ("0.5", "1", "126", "0.01", "0.05"),
                ("3", "2", "1000", "0.1", "0.05"), ("5", "3", "2.5", "0.25", "0.1"),
                ("5", "-3", "200", "0.1", "0.1"), ("2.5", "2.5", "777", "0.013", "0.08")]
    files = {"diamond": DIAMOND, "reversed": DIAMOND[::-1],
             "shifted": [(x - 1.5, y - 0.5) for x, y in DIAMOND], "open": DIAMOND[:-1],
             "star": random_star(7, 120), "star-reversed": random_star(8, 90)[::-1]}
    failures = 0
    checked = 0
    with tempfile.TemporaryDirectory() as folder:
        runs = []
        for a, b, n, step, threshold in ellipses:
            fa, fb = float(a), float(b)
            expected = run(ellipse(fa, fb, float(n)), (fa, -fa, fb, -fb), float(step),
                           float(threshold), 0)
            runs.append(("ellipse %s %s %s step %s threshold %s" % (a, b, n, step, threshold),
                         ["--ellipse", a, b, n, "--step", step, "--threshold", threshold], expected))
        for name, points in files.items():
            path = os.path.join(folder, name + ".txt")
            with open(path, "w") as f:
                f.write("".join("%r %r\r\n" % p for p in points))
            for step, threshold in [(0.25, 0.12), (0.05, 0.05), (0.1, -1.0)]:
                pts, box = read_contour(path)
                expected = run(pts, box, step, threshold, 1)
                runs.append(("file %s step %s threshold %s" % (name, step, threshold),
                             ["--file", path, "--step", str(step), "--threshold", str(threshold)],
                             expected))
        for name, args, expected in runs:
            out = subprocess.run([cli, "--json", "--locale", "C"] + args, capture_output=True,
                                 text=True)
            checked += 1
            if out.returncode != 0:
                print("FAIL %s: exit %d %s" % (name, out.returncode, out.stderr.strip()))
                failures += 1
                continue
            got = json.loads(out.stdout)
            keys = ["points", "moves", "edges", "type1", "type2", "rectangle"]
            diff = [k for k in keys if got[k] != expected[k]]
            if diff:
                failures += 1
                print("FAIL %s: %s differ" % (name, ", ".join(diff)))
    print("%d passed, %d failed" % (checked - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
