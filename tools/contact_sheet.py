#!/usr/bin/env python3
"""Contact sheet of the levels: drives every level scene offscreen with the autopilot, takes a few
screenshots of each and lays them out one row per level in a single PNG.

    python3 tools/contact_sheet.py --game build/test/app/korvane-rail -o /tmp/levels.png
    python3 tools/contact_sheet.py --game ... --levels Level1 Level2 --at 5 20 45 -j 4

The levels are the scenes built from assets/levels/*.route (by level number) unless --levels names
them. The row order, with each level's theme, time and weather, is printed and written beside the
sheet as <sheet>.txt.
"""

import argparse
import glob
import os
import struct
import subprocess
import sys
import tempfile
import zlib
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def read_png(path):
    """8-bit RGB or RGBA PNG (as the game writes them) -> (width, height, rows of RGB bytes)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG file")
    pos, idat, w, h, channels = 8, [], 0, 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            w, h, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace:
                raise ValueError(f"{path}: only 8-bit RGB or RGBA without interlacing is read")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    raw = zlib.decompress(b"".join(idat))
    stride = w * channels
    rows, prev = [], bytearray(stride)
    for y in range(h):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - channels] if x >= channels else 0
            b = prev[x]
            c = prev[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        prev = line
        rows.append(bytes(line) if channels == 3 else bytes(v for i, v in enumerate(line) if i % 4 != 3))
    return w, h, rows


def write_png(path, w, h, rows):
    raw = b"".join(b"\x00" + r for r in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def shrink(w, h, rows, factor):
    """Every `factor`-th pixel of every `factor`-th row."""
    out = []
    for y in range(0, h - h % factor, factor):
        r = rows[y]
        out.append(b"".join(r[x * 3:x * 3 + 3] for x in range(0, w - w % factor, factor)))
    return w // factor, h // factor, out


def level_order(name):
    """Level2 before Level10: by the number in the name, then by name."""
    digits = "".join(c for c in name if c.isdigit())
    return (int(digits) if digits else -1, name)


def look(level):
    """The theme, time and weather the level's route chooses, as written in its route file."""
    out = {"theme": "farmland", "time": "day", "weather": "clear"}
    try:
        with open(os.path.join(ROOT, "assets", "levels", level + ".route"), encoding="utf-8") as f:
            for line in f:
                words = line.split("#", 1)[0].split()
                if len(words) == 2 and words[0] in out:
                    out[words[0]] = words[1]
    except OSError:
        return ""
    return ", ".join(out.values())


def shoot(game, level, times, folder, window):
    files = [os.path.join(folder, f"{level}_{i}.png") for i in range(len(times))]
    cmd = [game, "--offscreen", "--scene", level, "--autopilot", "--dt", "0.05", "--window", window,
           "--data-dir", os.path.join(folder, f"data_{level}"), "--seconds", str(max(times) + 1)]
    for f, t in zip(files, times):
        cmd += ["--screenshot", f, "--at", str(t)]
    env = dict(os.environ, SDL_VIDEODRIVER=os.environ.get("SDL_VIDEODRIVER", "offscreen"),
               SDL_AUDIODRIVER=os.environ.get("SDL_AUDIODRIVER", "dummy"))
    done = subprocess.run(cmd, cwd=ROOT, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    missing = [f for f in files if not os.path.exists(f)]
    if done.returncode != 0 or missing:
        tail = "\n".join(done.stderr.strip().splitlines()[-5:])
        raise RuntimeError(f"{level}: the run ended with {done.returncode} and {len(missing)} missing shots\n{tail}")
    return files


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--game", required=True, help="the korvane-rail program")
    ap.add_argument("-o", "--output", required=True, help="PNG to write")
    ap.add_argument("--levels", nargs="*", help="scene names (default: every assets/levels/*.route)")
    ap.add_argument("--at", nargs="*", type=float, default=[4.0, 20.0, 45.0], help="run times of the shots, seconds")
    ap.add_argument("--window", default="1280x720", help="size of the shots")
    ap.add_argument("--shrink", type=int, default=4, help="each shot is this many times smaller on the sheet")
    ap.add_argument("-j", "--jobs", type=int, default=2, help="levels driven at once")
    a = ap.parse_args(argv)
    if not os.path.isfile(a.game):
        print(f"contact_sheet: no program at {a.game}", file=sys.stderr)
        return 1
    levels = a.levels or sorted((os.path.splitext(os.path.basename(p))[0]
                                 for p in glob.glob(os.path.join(ROOT, "assets", "levels", "*.route"))), key=level_order)
    levels = [lv for lv in levels if lv != "Game"] if not a.levels else levels
    if not levels or not a.at or a.shrink < 1:
        print("contact_sheet: nothing to shoot", file=sys.stderr)
        return 1
    gap = 6
    with tempfile.TemporaryDirectory() as folder:
        with ThreadPoolExecutor(max(1, a.jobs)) as pool:
            jobs = {lv: pool.submit(shoot, os.path.abspath(a.game), lv, a.at, folder, a.window) for lv in levels}
            try:
                shots = {lv: j.result() for lv, j in jobs.items()}
            except RuntimeError as e:
                print(f"contact_sheet: {e}", file=sys.stderr)
                return 1
        sheet_rows, tile_w = [], 0
        for lv in levels:
            tiles = [shrink(*read_png(f), a.shrink) for f in shots[lv]]
            tile_w, tile_h = tiles[0][0], tiles[0][1]
            spacer = b"\x20\x20\x20" * gap
            for y in range(tile_h):
                sheet_rows.append(spacer + spacer.join(t[2][y] for t in tiles) + spacer)
            sheet_rows += [spacer[:3] * (len(sheet_rows[-1]) // 3)] * gap
    width = len(sheet_rows[0]) // 3
    top = [b"\x20\x20\x20" * width] * gap
    write_png(a.output, width, len(sheet_rows) + gap, top + sheet_rows)
    rows = [f"row {i + 1}: {lv}" + (f" ({look(lv)})" if look(lv) else "") for i, lv in enumerate(levels)]
    with open(a.output + ".txt", "w", encoding="utf-8") as f:
        f.write("\n".join(rows) + "\n")
    for row in rows:
        print(row)
    print(f"{a.output}: {len(levels)} levels x {len(a.at)} shots, {width}x{len(sheet_rows) + gap}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
