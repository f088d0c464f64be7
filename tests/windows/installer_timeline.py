#!/usr/bin/env python3
"""Times a run of an installer under Wine from outside, by its folder.

    installer_timeline.py FOLDER PROGRAM [--runs N] [--command WINDOWS_PATH ARGS...]

Runs `wine FOLDER/PROGRAM` (from another working folder) N times, each in
FOLDER emptied of everything but the program, and looks at FOLDER every
millisecond while it runs. Prints one JSON object per run, in milliseconds
from the start of `wine`:

    lock      the lock file first seen
    files     the last change of the folder's names other than the lock: the
              last rename, which puts the last file in place once its bytes
              are flushed (the file is durable from there)
    lock_gone the lock last seen, plus one look
    exit      the process ended
    status    its exit status

With --command, times `wine WINDOWS_PATH ARGS...` alone (start to exit), for
what Wine's own start and end of a process cost. Wine's display, prefix and
server are the caller's (WINEPREFIX, DISPLAY, a running `wineserver -p`).
"""

import json
import os
import subprocess
import sys
import tempfile
import time


def names(folder):
    """The folder's names, the lock files apart."""
    try:
        seen = os.listdir(folder)
    except OSError:
        seen = []
    return frozenset(n for n in seen if not n.endswith(".lock")), {n for n in seen if n.endswith(".lock")}


def one_run(folder, program, cwd):
    for name in os.listdir(folder):
        if name != program:
            os.remove(os.path.join(folder, name))
    start = time.monotonic()
    process = subprocess.Popen(["wine", os.path.join(folder, program)], cwd=cwd,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    lock = files = lock_gone = None
    last, _ = names(folder)
    while process.poll() is None:
        now = time.monotonic()
        others, locks = names(folder)
        if locks:
            lock = lock or now
            lock_gone = None
        elif lock is not None and lock_gone is None:
            lock_gone = now
        if others != last:
            files, last = now, others
        time.sleep(0.001)
    end = time.monotonic()
    others, _ = names(folder)
    if others != last:
        files = end  # changed after the last look
    if lock_gone is None:
        lock_gone = end

    def ms(t):
        return None if t is None else round((t - start) * 1000, 1)

    return {"lock": ms(lock), "files": ms(files), "lock_gone": ms(lock_gone), "exit": ms(end),
            "status": process.returncode}


def main(argv):
    runs = 1
    if "--runs" in argv:
        i = argv.index("--runs")
        runs = int(argv[i + 1])
        del argv[i:i + 2]
    with tempfile.TemporaryDirectory() as cwd:
        if len(argv) > 1 and argv[1] == "--command":
            for _ in range(runs):
                start = time.monotonic()
                status = subprocess.run(["wine"] + argv[2:], cwd=cwd, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL).returncode
                print(json.dumps({"exit": round((time.monotonic() - start) * 1000, 1), "status": status}))
            return 0
        folder, program = argv[1], argv[2]
        for _ in range(runs):
            print(json.dumps(one_run(folder, program, cwd)), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
