#!/usr/bin/env python3
"""Starts the game (drawing offscreen) with a font file cut short (the first half of the shipped one): the game must say
the font cannot be used, draw its menus without text and end normally, never read past the file.

    truncated_font.py KORVANE_RAIL WORK_DIR
"""
import os
import shutil
import subprocess
import sys

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"


def main():
    exe, work = sys.argv[1], sys.argv[2]
    if not os.path.exists(FONT):
        print("no font at " + FONT + ": skipped")
        return 0
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    cut = os.path.join(work, "cut.ttf")
    with open(FONT, "rb") as f:
        data = f.read()
    with open(cut, "wb") as f:
        f.write(data[: len(data) // 2])
    env = dict(os.environ, SDL_AUDIODRIVER="dummy", SDL_VIDEODRIVER="offscreen", KORVANE_FONT=cut)
    run = subprocess.run([exe, "--offscreen", "--seconds", "1", "--dt", "0.05", "--data-dir", os.path.join(work, "data")],
                         capture_output=True, text=True, env=env, timeout=120)
    out = run.stdout + run.stderr
    if run.returncode != 0:
        print("exit %d\n%s" % (run.returncode, out))
        return 1
    if "Text: the font " + cut + " cannot be used" not in out:
        print("no refusal of the cut font in:\n" + out)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
