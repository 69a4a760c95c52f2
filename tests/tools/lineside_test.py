#!/usr/bin/env python3
"""The level builder's line-side commands: where their parts stand in the world (objects are written with
local poses under their parents, so a part placed twice over its parent's offset shows up far from the
line), how they are wired, and the route errors they report."""

import math
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))

import level_builder  # noqa: E402
from korvane_scene.pose import Quat, vadd  # noqa: E402

ROUTE = """
level Lines 3
train Red cars=1 colour=1,0,0
train Blue cars=2 colour=0,0,1
straight 200
station length=40
straight 100
hornzone back=20 approach=24
straight 100
speedzone 30 back=40
signal Cross back=20
aitrain Goods signal=Cross from=right cars=2 start=50 lead=12 run=60
straight 120
"""


def rotation_of(t):
    r = t.get("rotation")
    if r is None:
        return Quat()
    if isinstance(r, dict):
        return Quat(r["x"], r["y"], r["z"], r["w"])
    return Quat.euler(r[0], r[1], r[2])


def world_objects(scene):
    """Every object by id with its world position and rotation."""
    out = {}

    def walk(o, pos, rot):
        t = o.get("transform", {})
        p = vadd(pos, rot * tuple(t.get("position", (0, 0, 0))))
        q = rot * rotation_of(t)
        out[o["id"]] = (o, p, q)
        for c in o.get("children", []):
            walk(c, p, q)

    for o in scene["objects"]:
        walk(o, (0.0, 0.0, 0.0), Quat())
    return out


def flat(a, b):
    return math.hypot(a[0] - b[0], a[2] - b[2])


def fields(o, type_name):
    return next(c for c in o["components"] if c["type"] == type_name).get("fields", {})


class LinesideTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.route = level_builder.parse_route(ROUTE, "test.route")
        cls.scene = level_builder.build_scene(cls.route)
        cls.world = world_objects(cls.scene)

    def at(self, distance):
        return level_builder.point_at(self.route, distance)

    def item(self, kind):
        return next(i for i in self.route.lineside if i["kind"] == kind)

    def test_horn_zone_parts_stand_at_the_crossing_and_its_approach(self):
        zone = self.item("hornzone")
        crossing = self.at(zone["distance"]).pos
        approach = self.at(zone["distance"] - zone["approach"]).pos
        _, enabler, _ = self.world["hornzone1_enabler"]
        self.assertLess(flat(enabler, approach), 0.5)
        for k in (1, 2):
            o, p, q = self.world[f"hornzone1_gate{k}"]
            self.assertLess(flat(p, crossing), 5.0, f"gate {k}")
            # raised: the bar points up; the zone's fields name both gates
            self.assertGreater((q * (1, 0, 0))[1], 0.99)
        zf = fields(self.world["hornzone1"][0], "HornZone")
        self.assertEqual((zf["Gate1"]["ref"], zf["Gate2"]["ref"]), ("hornzone1_gate1", "hornzone1_gate2"))
        # the enabler sits under the zone, which is where it sends "CloseGates"
        self.assertIn("hornzone1_enabler", [c["id"] for c in self.world["hornzone1"][0]["children"]])
        main, p, _ = self.world["hornzone1_main"]
        self.assertEqual(main["name"], "HornZoneMain")
        self.assertLess(flat(p, self.at(zone["distance"] - zone["approach"] / 2 + 2).pos), 0.5)

    def test_signal_speed_zone_and_ai_line_meet_the_route_where_written(self):
        signal = self.item("signal")
        _, volume, _ = self.world["signal_Cross_xp"]
        self.assertLess(flat(volume, self.at(signal["distance"]).pos), 0.5)
        _, post, _ = self.world["signal_Cross"]
        self.assertAlmostEqual(flat(post, self.at(signal["distance"]).pos), 1.9, places=3)
        sf = fields(self.world["signal_Cross"][0], "Signal")
        self.assertEqual(sf["SignalGate"]["ref"], "signal_Cross_gate")
        self.assertEqual(fields(self.world["signal_Cross_xp"][0], "SignalXPTrigger")["MySignal"]["ref"], "signal_Cross")

        zone = self.item("speedzone")
        z, p, _ = self.world["speedzone1"]
        self.assertEqual(z["tag"], "SpeedZone")
        self.assertEqual(fields(z, "SpeedZone")["Limit"], 30)
        self.assertLess(flat(p, self.at(zone["distance"]).pos), 0.5)

        ai = self.item("aitrain")
        crossing = self.at(ai["distance"]).pos
        _, start, _ = self.world["aitrain1_start"]
        self.assertLess(flat(start, self.at(ai["distance"] - ai["start"]).pos), 0.5)
        start_fields = fields(self.world["aitrain1_start"][0], "AITrigger")
        self.assertEqual((start_fields["TriggerType"], start_fields["SignalObj"]["ref"]), (0, "signal_Cross"))
        self.assertEqual(fields(self.world["aitrain1_crossed"][0], "AITrigger")["TriggerType"], 2)
        self.assertEqual(fields(self.world["aitrain1_stop"][0], "AITrigger")["TriggerType"], 1)
        _, loco, _ = self.world["aitrain1_cart0"]
        self.assertAlmostEqual(flat(loco, crossing), ai["lead"], places=2)
        # every cart is an AI cart on its line, tagged for the crash, standing clear of the route
        for k in range(ai["cars"] + 1):
            cart, p, _ = self.world[f"aitrain1_cart{k}"]
            self.assertEqual(cart["tag"], "AITrain")
            tc = fields(cart, "TrackCart")
            self.assertTrue(tc["isAITrain"])
            self.assertTrue(tc["_currentTrack"]["ref"].startswith("aitrain1_track"))
            self.assertGreater(flat(p, crossing), 5.0)
        # the AI line runs through the crossing point, square to the route
        line = [c for c in self.world["aitrain1_line"][0]["children"] if c["id"].startswith("aitrain1_track")]
        first = self.world[line[0]["id"]][1]
        _, crossed, _ = self.world["aitrain1_crossed"]
        d1 = (crossing[0] - first[0], crossing[2] - first[2])
        d2 = (crossed[0] - crossing[0], crossed[2] - crossing[2])
        self.assertLess(abs(d1[0] * d2[1] - d1[1] * d2[0]) / (math.hypot(*d1) * math.hypot(*d2)), 1e-3)
        heading = self.at(ai["distance"]).forward()
        self.assertLess(abs(d1[0] * heading[0] + d1[1] * heading[2]) / math.hypot(*d1), 1e-3)

    def test_each_station_marks_every_train_and_every_car_reports_strikes(self):
        spot = self.world["station1_parking"][0]
        shapes = self.world["station1_shapes"][0]["children"]
        self.assertEqual(len(shapes), len(self.route.trains))
        self.assertEqual(fields(spot, "ParkingSpot")["ShapesParent"]["ref"], "station1_shapes")
        for t in ("train1", "train2"):
            for c in self.world[t][0]["children"]:
                self.assertIn("BodyCollisions", [x["type"] for x in c["components"]])

    def test_route_errors_name_the_line(self):
        cases = [
            ("straight 50\naitrain G signal=Nowhere\nstraight 50", "names signal 'Nowhere'"),
            ("straight 50\nsignal A\nsignal A\nstraight 50", "already on the line"),
            ("straight 50\nspeedzone 0\nstraight 50", "must be positive"),
            ("straight 50\nhornzone approach=3\nstraight 50", "at least 8"),
            ("straight 50\nsignal A\naitrain G signal=A start=80\nstraight 50", "before the start of the line"),
            ("straight 50\nsignal A\naitrain G signal=A from=up\nstraight 50", "from=left|right"),
            ("straight 50\nspeedzone 40 ahead=3\nstraight 50", "unknown option 'ahead'"),
        ]
        for text, message in cases:
            with self.subTest(message):
                with self.assertRaises(level_builder.RouteError) as e:
                    level_builder.parse_route(text, "bad.route")
                self.assertIn(message, str(e.exception))


if __name__ == "__main__":
    unittest.main()
