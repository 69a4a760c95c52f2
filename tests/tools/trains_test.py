#!/usr/bin/env python3
"""The player's fleet as data: twenty trains of every traction with rising prices and speeds, their
prefab (carts, physics, doors and passengers, wheels that turn, sounds), the level's instance of it
(every cart on a piece of its route, none behind the buffers) and the showrooms of the menu."""

import os
import sys
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools"))

import level_builder  # noqa: E402
import menu_builder  # noqa: E402
from korvane_scene import trains  # noqa: E402


def walk(o):
    yield o
    for c in o.get("children", []):
        yield from walk(c)


def fields(o, kind):
    for c in o.get("components", []):
        if c["type"] == kind:
            return c.get("fields", {})
    return None


ROUTE = """
level Test 1
straight 30
curve right 40 60
straight 200
station length=40
straight 8
"""


class FleetTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.fleet = trains.fleet()
        cls.prefab = trains.fleet_prefab()["root"]
        cls.trains = cls.prefab["children"]

    def test_twenty_trains_of_every_traction_dearer_as_they_get_faster(self):
        self.assertEqual(len(self.fleet), 20)
        self.assertEqual({t["kind"] for t in self.fleet}, set(trains.TRACTIONS))
        prices = [t["price"] for t in self.fleet]
        self.assertEqual(prices[0], 0, "train 1 is owned from the start and costs nothing")
        self.assertEqual(prices, sorted(set(prices)), "prices rise strictly")
        speeds = [t["top_speed"] for t in self.fleet]
        self.assertEqual(speeds, sorted(speeds), "a dearer train is never slower")
        self.assertGreater(speeds[-1], speeds[0] * 1.4, "the range is worth paying for")
        self.assertEqual(len({tuple(t["body"]) for t in self.fleet}), 20, "every train has its own livery")
        self.assertEqual(len({t["name"] for t in self.fleet}), 20)
        self.assertEqual(len({t["horn"] for t in self.fleet}), 20, "every train has its own horn")
        for t in self.fleet:
            self.assertTrue(1 <= t["cars"] <= 4, t["name"])
            # the data sheet tells the truth about the drive: push 600 against mass x drag
            self.assertAlmostEqual(t["top_speed"], 600 / (t["mass"] * t["drag"]) * 16.5, delta=0.5)
        # the levels' driving (and the tests that win Level1) are tuned for train 1
        first = self.fleet[0]
        self.assertEqual((first["name"], first["cars"], first["mass"], first["drag"]), ("Express", 2, 330.0, 0.3))
        self.assertEqual(self.fleet[1]["name"], "Commuter")

    def test_every_train_of_the_prefab_drives_as_its_sheet_says(self):
        self.assertEqual(self.prefab["name"], "PlayerTrains")
        self.assertEqual([o["name"] for o in self.trains], [t["name"] for t in self.fleet])
        for o, t in zip(self.trains, self.fleet):
            self.assertFalse(o["active"], "the level switches on the chosen train only")
            self.assertIsNotNone(fields(o, "TrainController"))
            carts = o["children"]
            self.assertEqual([c["name"] for c in carts], ["Locomotive"] + [f"Car{k}" for k in range(1, t["cars"] + 1)])
            for k, cart in enumerate(carts):
                body = fields(cart, "Rigidbody")
                self.assertEqual((body["mass"], body["drag"]), (t["mass"], t["drag"]), cart["id"])
                tc = fields(cart, "TrackCart")
                self.assertEqual(tc["isFirstCart"], k == 0)
                self.assertEqual(tc["runningDrag"], t["drag"], "a released brake goes back to the train's own drag")
                wheels = [w for w in walk(cart) if fields(w, "WheelSpin") is not None]
                self.assertGreaterEqual(len(wheels), 4, cart["id"])
                for w in wheels:
                    self.assertGreater(fields(w, "WheelSpin")["wheelRadius"], 0.05)
                    self.assertEqual(w["transform"].get("rotation"), None, "the pivot turns about the cart's own x")
            loco = list(walk(carts[0]))
            engine = [p for p in loco if p["name"] == "EngineCollider"]
            self.assertEqual(len(engine), 1)
            self.assertIsNotNone(fields(engine[0], "TrainEngine"))
            sound = [fields(p, "EngineSound") for p in loco if fields(p, "EngineSound") is not None]
            self.assertEqual(len(sound), 1)
            self.assertEqual(sound[0]["hornClip"], t["horn"])
            self.assertEqual(sound[0]["engineClip"], trains.ENGINE_CLIPS[t["kind"]])
            self.assertLess(sound[0]["idlePitch"], sound[0]["fullPitch"])

    def test_every_car_keeps_its_doors_and_passengers(self):
        for o in self.trains:
            for cart in o["children"][1:]:
                kids = cart["children"]
                self.assertEqual([d["name"] for d in kids if fields(d, "Door") is not None], ["Door1", "Door2"])
                names = [p["name"] for p in kids if fields(p, "Passenger") is not None]
                self.assertEqual(names, ["Passenger1", "Passenger2"])
                for p in kids:
                    f = fields(p, "Passenger")
                    if f:
                        ids = {c["id"] for c in walk(cart)}
                        for group in ("PathGroup", "outPathGroup", "Child"):
                            self.assertIn(f[group]["ref"], ids, "the passenger's paths and figure ride in its car")

    def test_the_tractions_look_like_themselves(self):
        marks = {"steam": {"Chimney", "Boiler"}, "electric": {"Pantograph"}, "commuter": {"Pantograph", "Windscreen"},
                 "highspeed": {"Nose", "Pantograph"}, "diesel": {"Louvre", "Exhaust"}}
        for o, t in zip(self.trains, self.fleet):
            names = {p["name"] for p in walk(o["children"][0])}
            self.assertTrue(marks[t["kind"]] <= names, f"{t['name']}: {marks[t['kind']] - names}")
            self.assertIn("HeadLamp", names)
            last = {p["name"] for p in walk(o["children"][-1])}
            self.assertIn("TailLamp", last, f"{t['name']}: the last car shows red")
        ids = [p["id"] for p in walk(self.prefab)]
        self.assertEqual(len(ids), len(set(ids)), "ids are unique in the prefab")


class LevelFleetTest(unittest.TestCase):
    def test_the_level_places_every_cart_on_its_route(self):
        route = level_builder.parse_route(ROUTE, "test")
        scene = level_builder.build_scene(route)
        inst = [o for o in scene["objects"] if o.get("prefab") == trains.PREFAB]
        self.assertEqual(len(inst), 1)
        self.assertEqual(inst[0]["id"], "playertrains")
        pieces = {o["id"]: o for r in scene["objects"] for o in walk(r) if fields(o, "Track") is not None}
        overrides = inst[0]["overrides"]
        for t in trains.fleet():
            at = []
            for k in range(t["cars"] + 1):
                o = overrides[f"train{t['number']}_cart{k}"]
                piece = o["components"]["TrackCart"]["fields"]["_currentTrack"]["ref"]
                self.assertIn(piece, pieces)
                at.append(o["transform"]["position"])
            for a, b in zip(at, at[1:]):
                gap = sum((x - y) ** 2 for x, y in zip(a, b)) ** 0.5
                self.assertAlmostEqual(gap, trains.CART_LENGTH + trains.CART_GAP, delta=0.05,
                                       msg=f"{t['name']}: carts stand evenly, none piled at the buffers")
        # the longest train still stands clear of the buffer stop behind it
        longest = max(trains.train_length(t["cars"]) for t in trains.fleet())
        self.assertGreater(route.start_offset + trains.CART_LENGTH / 2 - longest, 0.3)

    def test_a_route_with_its_own_train_lines_keeps_them(self):
        route = level_builder.parse_route("train A cars=1\n" + ROUTE, "test")
        scene = level_builder.build_scene(route)
        self.assertFalse([o for o in scene["objects"] if o.get("prefab") == trains.PREFAB])
        own = [o for o in scene["objects"] if o["id"] == "playertrains"][0]
        self.assertEqual([t["name"] for t in own["children"]], ["A"])


class ShowroomTest(unittest.TestCase):
    def test_the_showrooms_turn_the_real_models(self):
        scene = menu_builder.build_scene()
        by_id = {o["id"]: o for r in scene["objects"] for o in walk(r)}
        screens = {}
        for o in by_id.values():
            for kind in ("TrainSelection", "CarSelection"):
                f = fields(o, kind)
                if f is not None:
                    screens[kind] = f
        ts = screens["TrainSelection"]
        self.assertEqual(ts["TrainPrices"], [t["price"] for t in trains.fleet()])
        self.assertEqual(len(ts["AllCars"]), 20)
        self.assertEqual(len(screens["CarSelection"]["AllCars"]), 5)
        for kind in screens:
            for r in screens[kind]["AllCars"]:
                self.assertIsNotNone(r, f"{kind}: no placeholder left")
                model = by_id[r["ref"]]
                self.assertTrue(any(p["name"] == "Body" for p in walk(model)))
                self.assertFalse([p for p in walk(model) if fields(p, "WheelSpin") is not None],
                                 "a showroom model has no cart to turn its wheels by")
        sheets = [by_id[r["ref"]] for r in ts["AllSpecs"]]
        for sheet, t in zip(sheets, trains.fleet()):
            values = [fields(p, "Text")["text"] for p in walk(sheet) if p["name"].endswith("Value")]
            self.assertEqual(values, [f"{t['top_speed']} km/h", f"{t['power']} kW", str(t["cars"])])


if __name__ == "__main__":
    unittest.main()
