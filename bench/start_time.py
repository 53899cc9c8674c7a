#!/usr/bin/env python3
"""Start-up time of the terminal back end: by hand, never a test.

Runs a program of the terminal back end (build/platform/terminal/terminal_probe by default) on
a pty, as a terminal that answers its queries at once and as one that answers nothing (a
serial line, a minimal emulator), and prints how long each took from the start to the first
drawing of the display (the first synchronized update), median and max of the runs.
  bench/start_time.py [runs] [program]
"""
import os
import pty
import select
import signal
import statistics
import sys
import time

SYNC_BEGIN = b"\x1b[?2026h"  # every drawing of the display starts with it
DEVICE_QUERY = b"\x1b[c"


def one_start(program, answer):
    pid, master = pty.fork()
    if pid == 0:
        os.environ.update({"TERM": "xterm-256color", "NO_COLOR": ""})
        os.execv(program, [program, "keys"])
    start = time.monotonic()
    seen = b""
    try:
        while True:
            ready, _, _ = select.select([master], [], [], 5)
            if not ready:
                return None
            chunk = os.read(master, 65536)
            seen += chunk
            if answer and DEVICE_QUERY in chunk:
                os.write(master, b"\x1b[?62;22c")
            if SYNC_BEGIN in seen:
                return (time.monotonic() - start) * 1000
    finally:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
        os.close(master)


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 20
    program = sys.argv[2] if len(sys.argv) > 2 else "build/platform/terminal/terminal_probe"
    for name, answer in (("answering terminal", True), ("silent terminal", False)):
        times = [t for t in (one_start(program, answer) for _ in range(runs)) if t is not None]
        if not times:
            print(f"{name}: never drew the display")
            continue
        print(f"{name}: median {statistics.median(times):.1f} ms, max {max(times):.1f} ms "
              f"over {len(times)} starts")


if __name__ == "__main__":
    main()
