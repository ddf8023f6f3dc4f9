#!/usr/bin/env bash
# The screen: the image search (every pixel compared) against OpenCV's matchTemplate on the same
# 1920x1080 picture and needles, with the places each finds (they must be the same); a
# full-screen capture against a bare XShmGetImage; the latency of a watch noticing another
# client's drawing and the CPU of waiting while nothing draws. Uses screen_bench (bench/desktop/)
# built beside the engine and python3-opencv.
set -euo pipefail
engine=${1:-build-release/tarnwick}
bin=$(dirname "$engine")/bench/screen_bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin" search "$work" > "$work/ours.txt"
/usr/bin/python3 - "$work" <<'PY'
import sys, time, cv2, numpy as np
d = sys.argv[1]
screen = cv2.imread(d + '/screen.png')
ours = {l.split()[0]: (int(l.split()[1]), float(l.split()[2])) for l in open(d + '/ours.txt')}
for name, (tol, ms) in ours.items():
    needle = cv2.imread(d + '/needle-%s.png' % name)
    best = 1e9
    for _ in range(3):
        t = time.perf_counter()
        r = cv2.matchTemplate(screen, needle, cv2.TM_SQDIFF)
        best = min(best, (time.perf_counter() - t) * 1000)
    # OpenCV's places: its squared differences (computed in floating point, so with a margin)
    # give candidates, each then checked channel by channel as the engine's rule says.
    bound = needle.size * max(tol - 1, 0) ** 2 + 1e-4 * needle.size * 255 ** 2
    ys, xs = np.where(r <= bound)
    h, w = needle.shape[:2]
    n = needle.astype(int)
    keep = [(x, y) for x, y in zip(xs, ys)
            if (np.abs(screen[y:y+h, x:x+w].astype(int) - n) < max(tol, 1)).all()]
    xs = [k[0] for k in keep]; ys = [k[1] for k in keep]
    theirs = sorted(zip(map(int, xs), map(int, ys)))
    mine = sorted(tuple(map(int, l.split(','))) for l in open(d + '/ours-%s.txt' % name))
    print('FIP %-9s tolerance %-3d engine %8.3f ms  matchTemplate %8.3f ms  ratio %6.1fx  places %d  %s'
          % (name, tol, ms, best, best / ms, len(mine), 'identical' if mine == theirs else 'DIFFERENT'))
PY
tests/desktop/with_x.sh "$bin" capture
tests/desktop/with_x.sh "$bin" wait
