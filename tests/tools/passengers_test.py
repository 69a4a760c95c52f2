#!/usr/bin/env python3
"""The level builder's people and doors, on a small route: every car has its doors and a passenger by
each, whose walks start where it stands and end inside its door; every platform has its figures with a
switch that shows them before the train gets there and, where it leaves again, one that hides them."""

import os
import sys
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools"))

import level_builder  # noqa: E402
from korvane_scene.passengers import figure_prefab  # noqa: E402

ROUTE = """
level Test 1
train A cars=2
train B cars=3
straight 200
station length=40
straight 150
station length=30
straight 8
"""

CAR_HALF_WIDTH = 0.31


def walk(o, parent=None):
    yield o, parent
    for c in o.get("children", []):
        yield from walk(c, o)


def component(o, kind):
    for c in o.get("components", []):
        if c["type"] == kind:
            return c.get("fields", {})
    return None


class LevelPeopleTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        route = level_builder.parse_route(ROUTE, "test")
        cls.route = route
        cls.scene = level_builder.build_scene(route)
        cls.by_id = {}
        cls.parent = {}
        for root in cls.scene["objects"]:
            for o, p in walk(root):
                cls.by_id[o["id"]] = o
                cls.parent[o["id"]] = p

    def pos(self, oid):
        return self.by_id[oid]["transform"]["position"]

    def test_every_car_has_two_doors_and_a_passenger_by_each(self):
        trains = self.by_id["playertrains"]["children"]
        self.assertEqual(len(trains), 2)
        cars_seen = 0
        for train, want_cars in zip(trains, (2, 3)):
            carts = train["children"]
            self.assertEqual(len(carts), want_cars + 1)
            for k, cart in enumerate(carts):
                kids = cart.get("children", [])
                doors = [o for o in kids if component(o, "Door") is not None]
                passengers = [o for o in kids if component(o, "Passenger") is not None]
                if k == 0:
                    self.assertEqual((doors, passengers), ([], []), "the locomotive carries nobody")
                    continue
                cars_seen += 1
                self.assertEqual([d["name"] for d in doors], ["Door1", "Door2"])
                self.assertEqual(len(passengers), 2)
                door_z = []
                for d in doors:
                    self.assertEqual(component(d, "Door")["Anim"], {"ref": d["id"]})
                    self.assertIsNotNone(component(d, "Animator"))
                    self.assertIn("Panel", [c["name"] for c in d["children"]])
                    door_z.append(d["transform"]["position"][2])
                for p, z in zip(passengers, door_z):
                    self.check_passenger(cart, p, z)
        self.assertEqual(cars_seen, 5)

    def check_passenger(self, cart, p, door_z):
        f = component(p, "Passenger")
        name = p["name"]
        for group in ("PathGroup", "outPathGroup"):
            gid = f[group]["ref"]
            self.assertIs(self.parent[gid], cart, f"{name}: {group} rides with its car")
        boarding = self.by_id[f["PathGroup"]["ref"]]["children"]
        alighting = self.by_id[f["outPathGroup"]["ref"]]["children"]
        self.assertGreaterEqual(len(boarding), 2)
        self.assertGreaterEqual(len(alighting), 1, f"{name}: alighting starts on its first waypoint")
        start = p["transform"]["position"]
        # The walk starts where the passenger waits (no jump) and ends inside its own door.
        self.assertEqual(boarding[0]["transform"]["position"], start)
        end = boarding[-1]["transform"]["position"]
        self.assertLess(abs(end[0]), CAR_HALF_WIDTH)
        self.assertAlmostEqual(end[2], door_z, places=4)
        out0 = alighting[0]["transform"]["position"]
        self.assertLess(abs(out0[0]), CAR_HALF_WIDTH)
        self.assertAlmostEqual(out0[2], door_z, places=4)
        # Waiting and alighting end on the platform (which runs from 0.7 to 2.5 beside the rail).
        for at in (start, alighting[-1]["transform"]["position"]):
            self.assertTrue(0.7 < at[0] < 2.5, f"{name}: {at} is off the platform")
        # The figure it shows and hides is its own child, never the passenger object itself.
        child = f["Child"]["ref"]
        self.assertIs(self.parent[child], p)
        self.assertEqual(self.by_id[child]["prefab"], "Figure")

    def test_platform_figures_are_switched_on_the_way_in_and_out(self):
        groups = {oid: o for oid, o in self.by_id.items() if oid.endswith("_figures")}
        self.assertEqual(sorted(groups), ["startstation_figures", "station1_figures", "station2_figures"])
        self.assertTrue(groups["startstation_figures"].get("active", True), "shown from the start")
        self.assertFalse(groups["station1_figures"]["active"])
        self.assertFalse(groups["station2_figures"]["active"])
        for g in groups.values():
            people = g["children"]
            self.assertGreaterEqual(len(people), 3)
            for person in people:
                self.assertIsNotNone(component(person, "Civilian"))

        switches = {}
        for oid, o in self.by_id.items():
            f = component(o, "CharEnabler")
            if f is not None:
                switches.setdefault(f["CharSet"]["ref"], []).append(
                    (f["enabler"], o["transform"]["position"][2]))  # the route runs straight along +Z
        stations = self.route.stations
        self.assertEqual([on for on, _ in switches["startstation_figures"]], [False])
        for i, st in enumerate(stations):
            entries = sorted(switches[f"station{i + 1}_figures"], key=lambda e: e[1])
            platform_start = st["distance"] - st["length"]
            self.assertTrue(entries[0][0], "shown first")
            self.assertLess(entries[0][1], platform_start, "shown before the train reaches the platform")
            if i + 1 < len(stations):
                self.assertEqual(len(entries), 2)
                self.assertFalse(entries[1][0])
                self.assertGreater(entries[1][1], st["distance"], "hidden once the train has left")
            else:
                self.assertEqual(len(entries), 1, "the terminus keeps its people")

    def test_figure_walks_and_stands_on_the_messages_a_passenger_sends(self):
        controller = component(figure_prefab()["root"], "Animator")["controller"]
        self.assertEqual(controller["integers"], {"CurAnim": 0})
        self.assertEqual(controller["triggers"], ["Transit"])
        states = {s["name"]: s for s in controller["states"]}
        self.assertEqual(controller["entry"], "Stand")

        def goes(state, curanim, trigger):
            for t in states[state]["transitions"]:
                if t.get("atEnd"):
                    continue
                if "trigger" in t and not trigger:
                    continue
                if all(c["equals"] == curanim for c in t.get("conditions", [])):
                    return t["to"]
            return state

        for walking in ("WalkA", "WalkB"):
            self.assertEqual(goes(walking, 0, True), "Stand")
            self.assertEqual(goes(walking, 1, False), walking, "keeps walking until told")
        self.assertEqual(goes("Stand", 1, True), "WalkA")
        self.assertEqual(goes("Stand", 1, False), "Stand", "a walk waits for Transit")
        self.assertEqual(goes("Stand", 2, False), "WaveA")
        self.assertEqual(goes("WaveA", 1, True), "WalkA")


if __name__ == "__main__":
    unittest.main()
