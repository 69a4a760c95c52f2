#!/usr/bin/env python3
"""Plays from a fresh store with the autopilot, kills the game with SIGKILL the moment its log says
the level is complete (the results screen is up), then reads prefs.db: the level's coins and the
unlock of the next level must be there.

    kill_after_results.py KORVANE_RAIL DATA_DIR
"""
import os
import shutil
import signal
import sqlite3
import subprocess
import sys

REWARD_LEVEL_1 = 100  # RewardMoney[0] of the Result scene


def main():
    exe, data = sys.argv[1], sys.argv[2]
    shutil.rmtree(data, ignore_errors=True)
    env = dict(os.environ, SDL_AUDIODRIVER="dummy")
    game = subprocess.Popen([exe, "--headless", "--autopilot", "--dt", "0.05", "--data-dir", data, "--log-level", "info"],
                            stderr=subprocess.PIPE, stdout=subprocess.DEVNULL, env=env, text=True)
    seen = False
    for line in game.stderr:
        if line.strip() == "[info] LevelCompleted":
            game.send_signal(signal.SIGKILL)
            seen = True
            break
    game.stderr.close()
    status = game.wait()
    if not seen:
        print(f"FAIL: the game ended (status {status}) without logging LevelCompleted")
        return 1
    if status != -signal.SIGKILL:
        print(f"FAIL: the game was not killed by the signal (status {status})")
        return 1

    db = sqlite3.connect(os.path.join(data, "prefs.db"))
    rows = {}
    for key, value in db.execute("SELECT key, value FROM prefs WHERE key IN ('TotalMoney', 'LevelsUnlocked')"):
        rows[key] = value
    db.close()
    want = {"TotalMoney": REWARD_LEVEL_1, "LevelsUnlocked": 2}
    if rows != want:
        print(f"FAIL: after kill -9 the store holds {rows}, expected {want}")
        return 1
    print(f"passed: killed as the results came up; the store kept {rows}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
