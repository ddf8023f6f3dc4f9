#!/usr/bin/env python3
"""Best wall-clock time of N runs of a command, in seconds: the time from starting the process to
its end, as precise as the clock allows (no shell or extra process in between).

    best_wall.py N command [args...]
"""
import subprocess
import sys
import time


def main() -> int:
    runs = int(sys.argv[1])
    command = sys.argv[2:]
    best = None
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(command, stdout=subprocess.DEVNULL, check=False)
        took = time.perf_counter() - start
        best = took if best is None else min(best, took)
    print(f"{best:.6f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
