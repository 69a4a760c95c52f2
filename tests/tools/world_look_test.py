#!/usr/bin/env python3
"""The level builder's look commands (theme, time, weather, relief) and the contact sheet's PNG
reading and writing: every theme, time and weather builds a scene whose settings follow the choice,
bad choices are refused with the line named, and a sheet's tiles come back pixel for pixel."""

import os
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools"))

import contact_sheet  # noqa: E402
import level_builder  # noqa: E402
from korvane_scene import scenery  # noqa: E402

BASE = """
level Test 1
train A cars=2
straight 200 grade=3
curve left 200 30
straight 150 grade=-2
station length=40
straight 8
"""


def walk(o):
    yield o
    for c in o.get("children", []):
        yield from walk(c)


def components(scene, kind):
    for root in scene["objects"]:
        for o in walk(root):
            for c in o.get("components", []):
                if c["type"] == kind:
                    yield o, c.get("fields", {})


def build(extra):
    route = level_builder.parse_route(BASE + extra, "test.route")
    return route, level_builder.build_scene(route)


class LookCommands(unittest.TestCase):
    def test_every_theme_time_and_weather_builds_with_its_settings(self):
        weathers = list(scenery.WEATHERS)
        for i, theme in enumerate(scenery.THEMES):
            for k, time in enumerate(scenery.TIMES):
                weather = weathers[(i + k) % len(weathers)]
                with self.subTest(theme=theme, time=time, weather=weather):
                    route, scene = build(f"theme {theme}\ntime {time}\nweather {weather}\n")
                    (_, rs), = components(scene, "RenderSettings")
                    self.assertTrue(rs["sky"] and rs["shadows"])
                    self.assertEqual(rs["moon"], time == "night")
                    self.assertEqual(rs["precipitation"], scenery.WEATHERS[weather]["precipitation"])
                    self.assertEqual(rs["fogColor"], rs["skyHorizonColor"], "the fog must meet the horizon")
                    lamps = list(components(scene, "PointLight"))
                    self.assertEqual(bool(lamps), time in ("dusk", "night"))
                    (_, line), = components(scene, "TerrainLine")
                    self.assertEqual(line["relief"], scenery.THEMES[theme]["relief"])
                    self.assertEqual(line["lowColor"][:3], scenery.THEMES[theme]["grass"])
                    chunks = list(components(scene, "TerrainChunk"))
                    self.assertTrue(chunks)
                    water = [o for o, _ in components(scene, "MeshRenderer") if o["name"] == "Water"]
                    self.assertEqual(bool(water), scenery.THEMES[theme]["water"] is not None)

    def test_terrain_covers_the_line_and_lifts_the_scenery(self):
        route, scene = build("theme hills\nrelief 12\n")
        (_, line), = components(scene, "TerrainLine")
        self.assertEqual(line["relief"], 12.0)
        self.assertEqual(line["snap"], [{"ref": "scenery"}])
        ids = {o["id"] for root in scene["objects"] for o in walk(root)}
        self.assertIn("scenery", ids)
        chunks = [f for _, f in components(scene, "TerrainChunk")]
        for p in line["points"]:
            inside = [c for c in chunks if c["origin"][0] <= p[0] <= c["origin"][0] + c["size"][0]
                      and c["origin"][1] <= p[2] <= c["origin"][1] + c["size"][1]]
            self.assertEqual(len(inside), 1, f"line point {p} is on {len(inside)} chunks")
        # the line's points follow the route: its first and last are the route's ends
        self.assertEqual(line["points"][0], [round(c, 3) for c in route.pieces[0].start.pos])
        self.assertEqual(line["points"][-1], [round(c, 3) for c in route.pieces[-1].end.pos])
        beds = [o for o, _ in components(scene, "MeshRenderer") if o["name"] == "Ballast"]
        self.assertEqual(len(beds), len(route.pieces) + len(route.extra))

    def test_bad_choices_name_the_line(self):
        for extra, words in [("theme jungle\n", "theme farmland|forest"), ("time noon\n", "time day|dawn|dusk|night"),
                             ("weather hail\n", "weather clear|fog"), ("relief 100\n", "between 0 and 80"),
                             ("relief high\n", "must be a number"), ("theme\n", "theme farmland")]:
            with self.subTest(extra=extra):
                with self.assertRaises(level_builder.RouteError) as e:
                    build(extra)
                self.assertIn("test.route:9", str(e.exception))
                self.assertIn(words, str(e.exception))


class SheetPictures(unittest.TestCase):
    def test_png_round_trip_and_shrink(self):
        w, h = 9, 5
        rows = [b"".join(bytes((x * 20 + y, y * 40, (x * y * 7) % 256)) for x in range(w)) for y in range(h)]
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "t.png")
            contact_sheet.write_png(path, w, h, rows)
            rw, rh, back = contact_sheet.read_png(path)
        self.assertEqual((rw, rh), (w, h))
        self.assertEqual(back, rows)
        sw, sh, small = contact_sheet.shrink(w, h, rows, 2)
        self.assertEqual((sw, sh), (4, 2))
        self.assertEqual(small[1][3:6], rows[2][6:9])

    def test_every_png_filter_is_undone(self):
        # a hand-filtered image: one row per filter type, decoded against the plain pixels
        import struct
        import zlib
        w = 4
        plain = [bytes(range(r * 12, r * 12 + 12)) for r in range(5)]
        raw, prev = b"", bytes(12)
        for kind, row in enumerate(plain):
            out = bytearray(12)
            for x in range(12):
                a = row[x - 3] if x >= 3 else 0
                b = prev[x]
                c = prev[x - 3] if x >= 3 else 0
                pred = [0, a, b, (a + b) // 2, None][kind]
                if kind == 4:
                    p = a + b - c
                    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                    pred = a if pa <= pb and pa <= pc else b if pb <= pc else c
                out[x] = (row[x] - pred) & 255
            raw += bytes([kind]) + bytes(out)
            prev = row

        def chunk(k, body):
            return struct.pack(">I", len(body)) + k + body + struct.pack(">I", zlib.crc32(k + body) & 0xFFFFFFFF)

        data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, 5, 8, 2, 0, 0, 0)) + \
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "f.png")
            with open(path, "wb") as f:
                f.write(data)
            _, _, back = contact_sheet.read_png(path)
        self.assertEqual(back, plain)


if __name__ == "__main__":
    unittest.main()
