#!/usr/bin/env python3
"""The level builder's bridges and tunnels: the ground's polylines they give the terrain (the open line
left out under a deck, a channel cut below it and a river across, a cover over a bore that leaves the
stretch inside each portal to the cutting), their parts (a tunnel's bore and the ground chunks that cut
it), and the route errors they report."""

import math
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))

import level_builder  # noqa: E402
from korvane_scene import structures, terrain  # noqa: E402

BASE = """
level Works 5
theme river
train Red cars=1 colour=1,0,0
straight 100
station length=40
straight 60
{middle}
straight 120
station length=40
straight 20
"""


def route(middle):
    return level_builder.parse_route(BASE.format(middle=middle), "works.route")


def along(r, p):
    """Distance along a straight route running from the origin (all of BASE's pieces are straight)."""
    return math.hypot(p[0], p[2])


class Ground(unittest.TestCase):
    def test_a_bridge_leaves_its_span_to_a_channel_and_a_river_across(self):
        r = route("bridge 30 depth=8\nbridge 20")
        (span,) = structures.spans(r)
        self.assertEqual((span["kind"], span["start"], span["end"], span["depth"]), ("bridge", 160.0, 210.0, 8.0))
        lines = structures.terrain_lines(r, level_builder.point_at, terrain.SAMPLE)
        open_line = [p for pts, kind in lines if kind == structures.LINE for p in pts]
        self.assertFalse([p for p in open_line if 160.0 + 1e-6 < along(r, p) < 210.0 - 1e-6], "no open line under the deck")
        channels = [pts for pts, kind in lines if kind == structures.CARVE]
        self.assertEqual(len(channels), 2, "the valley under the deck and the river across")
        under, river = channels
        water = structures.THEMES["river"]["water"]
        for p in under:
            self.assertLessEqual(p[1], min(-8.0, water - 1.2) + 1e-9, "the floor lies its depth down, and under the water")
            self.assertTrue(160.0 - 1e-6 <= along(r, p) <= 210.0 + 1e-6)
        xs = [p[0] for p in river]
        self.assertGreater(max(xs) - min(xs), 100.0, "the river runs far across the line")
        self.assertTrue(all(abs(p[2] - 185.0) < 1e-6 for p in river), "square across the middle of the span")

    def test_a_tunnel_is_covered_but_its_portal_stretches_stay_in_the_cutting(self):
        r = route("tunnel 60")
        lines = structures.terrain_lines(r, level_builder.point_at, terrain.SAMPLE)
        covers = [pts for pts, kind in lines if kind == structures.COVER]
        self.assertEqual(len(covers), 1)
        ds = [along(r, p) for p in covers[0]]
        self.assertAlmostEqual(min(ds), 160.0 + structures.PORTAL_RUN)
        self.assertAlmostEqual(max(ds), 220.0 - structures.PORTAL_RUN)
        self.assertTrue(all(abs(p[1] - structures.COVER_HEIGHT) < 1e-6 for p in covers[0]))
        open_line = [along(r, p) for pts, kind in lines if kind == structures.LINE for p in pts]
        self.assertTrue(any(160.0 < d < 160.0 + structures.PORTAL_RUN + 1e-6 for d in open_line) or
                        any(abs(d - (160.0 + structures.PORTAL_RUN)) < 1e-6 for d in open_line))
        self.assertFalse([d for d in open_line if 160.0 + structures.PORTAL_RUN + 1e-6 < d < 220.0 - structures.PORTAL_RUN - 1e-6])

    def test_the_scene_carries_the_kinds_and_the_parts(self):
        r = route("bridge 40\nstraight 60\ntunnel 50")
        scene = level_builder.build_scene(r)
        by_name = {}
        for o in scene["objects"]:
            stack = [o]
            while stack:
                x = stack.pop()
                by_name.setdefault(x["name"], []).append(x)
                stack += x.get("children", [])
        line = next(c["fields"] for c in by_name["Terrain"][0]["components"] if c["type"] == "TerrainLine")
        self.assertEqual(len(line["kinds"]), len(line["starts"]))
        self.assertEqual(sorted(set(line["kinds"])), [structures.LINE, structures.CARVE, structures.COVER])
        self.assertEqual(len(by_name["Bridge"]), 1)
        self.assertEqual(len(by_name["Tunnel"]), 1)
        self.assertEqual(len(by_name["Abutment"]), 2)
        self.assertEqual(len(by_name["Portal"]), 2)
        self.assertEqual(len(by_name["PortalCover"]), 2)
        self.assertGreaterEqual(len(by_name["Pier"]), 2)
        # the tunnel carries its bore, mouth to mouth, and the ground chunks over it (only those) cut it
        (bore,) = [c["fields"] for c in by_name["Tunnel"][0]["components"] if c["type"] == "TunnelBore"]
        ends = [along(r, bore["points"][0]), along(r, bore["points"][-1])]
        self.assertEqual([round(d, 3) for d in ends], [260.0, 310.0])
        self.assertEqual((bore["halfWidth"], bore["height"]), (structures.BORE, structures.BORE_HEIGHT))
        cutting, plain_chunks = [], []
        for chunk in by_name["TerrainChunk"]:
            types = [c["type"] for c in chunk["components"]]
            (cut,) = [c["fields"] for c in chunk["components"] if c["type"] == "BoreGroundCut"] or [None]
            (cutting if cut else plain_chunks).append(chunk)
            if cut:
                self.assertEqual(cut["bores"], [{"ref": by_name["Tunnel"][0]["id"]}])
                self.assertGreater(types.index("BoreGroundCut"), types.index("TerrainChunk"), "after the ground is meshed")
                o = next(c["fields"]["origin"] for c in chunk["components"] if c["type"] == "TerrainChunk")
                self.assertTrue(o[1] <= 310.0 and o[1] + terrain.CHUNK >= 260.0, "the chunk reaches over the bore")
        self.assertTrue(cutting and plain_chunks)
        for name in ("PortalCover",):
            for slab in by_name[name]:
                self.assertAlmostEqual(slab["transform"]["scale"][2], structures.PORTAL_COVER, places=3)
        # a route without them gives the terrain no kinds at all
        plain = level_builder.build_scene(route("straight 40"))
        terr = next(o for o in plain["objects"] if o["name"] == "Terrain")
        self.assertNotIn("kinds", terr["components"][0]["fields"])


class Errors(unittest.TestCase):
    def test_what_cannot_stand_on_a_bridge_or_in_a_tunnel_is_refused_by_name(self):
        cases = [
            ("bridge 30 depth=2", "works.route:8: a bridge's depth must lie between 3 and 40"),
            ("bridge 30 depth=deep", "works.route:8: depth must be a number, not 'deep'"),
            ("bridge", "works.route:8: bridge LENGTH [grade=PERCENT] [depth=D]"),
            ("tunnel 30", "route: the tunnel from 160 to 190 is shorter than 36 units"),
            ("bridge 20", "route: the bridge from 160 to 180 is shorter than 24 units"),
            ("bridge 50\nstation length=30", "route: the bridge from 160 to 210: station 2 cannot stand on the bridge"),
            ("tunnel 80\nhornzone back=30", "route: the tunnel from 160 to 240: a road crossing cannot lie in the tunnel"),
            ("tunnel 80\njunction left", "route: the tunnel from 160 to 240: junction 1's points cannot lie in the tunnel"),
            ("tunnel 40 bank=3 grade=1 cover=2", "works.route:8: unknown option 'cover' (allowed: bank, grade)"),
        ]
        for middle, message in cases:
            with self.subTest(middle=middle):
                with self.assertRaises(level_builder.RouteError) as e:
                    route(middle)
                self.assertEqual(str(e.exception), message)

    def test_a_structure_needs_open_line_at_both_ends_of_the_route(self):
        with self.assertRaises(level_builder.RouteError) as e:
            level_builder.parse_route("level A 1\ntrain R\nbridge 40\nstraight 60\n", "a.route")
        self.assertEqual(str(e.exception), "route: the bridge from 0 to 40 needs open line before and after it")


if __name__ == "__main__":
    unittest.main()
