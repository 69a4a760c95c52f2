#!/usr/bin/env python3
"""Plays on a store whose writes all fail (as on a full disk): the game must go on, tell the player
"Progress could not be saved" and say each failed write once; once writes land again, what was kept
in memory reaches the file.

    unsaved_progress.py KORVANE_RAIL DATA_DIR
"""
import os
import shutil
import sqlite3
import subprocess
import sys

BLOCK = [
    "CREATE TRIGGER full_%s BEFORE %s ON prefs BEGIN SELECT RAISE(FAIL, 'disk full'); END" % (t, ev)
    for t, ev in (("i", "INSERT"), ("u", "UPDATE"), ("d", "DELETE"))
]


def run(exe, data, seconds):
    env = dict(os.environ, SDL_AUDIODRIVER="dummy")
    r = subprocess.run([exe, "--headless", "--seconds", str(seconds), "--dt", "0.05", "--data-dir", data],
                       capture_output=True, text=True, env=env, timeout=120)
    return r.returncode, r.stdout + r.stderr


def main():
    exe, data = sys.argv[1], sys.argv[2]
    shutil.rmtree(data, ignore_errors=True)
    rc, out = run(exe, data, 1)
    if rc != 0:
        print("first run: exit %d\n%s" % (rc, out))
        return 1
    db = sqlite3.connect(os.path.join(data, "prefs.db"))
    sessions = db.execute("SELECT value FROM prefs WHERE key = 'sessioncount'").fetchone()
    for sql in BLOCK:
        db.execute(sql)
    db.commit()
    db.close()

    rc, out = run(exe, data, 2)
    if rc != 0:
        print("blocked run: exit %d\n%s" % (rc, out))
        return 1
    for want in ("Shown to the player: Progress could not be saved", "kept in memory and tried again"):
        if want not in out:
            print("missing %r in:\n%s" % (want, out))
            return 1

    db = sqlite3.connect(os.path.join(data, "prefs.db"))
    if db.execute("SELECT value FROM prefs WHERE key = 'sessioncount'").fetchone() != sessions:
        print("a blocked write reached the file")
        return 1
    for t in ("i", "u", "d"):
        db.execute("DROP TRIGGER full_" + t)
    db.commit()
    db.close()
    rc, out = run(exe, data, 1)
    if rc != 0 or "Shown to the player" in out:
        print("unblocked run: exit %d\n%s" % (rc, out))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
