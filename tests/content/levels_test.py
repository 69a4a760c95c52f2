#!/usr/bin/env python3
"""The level scenes as data, read from the committed files of every route in assets/levels: the line's
pieces meet end to start and the player's line never crosses itself, nor does a wrong branch cross it;
every station has its stopping volume on the line, its markings and a platform every train fits;
every junction has its two branches from the same piece, the left one on the left, an arrow for the
route's side before it and a barrier at the end of the wrong branch; every AI train's line crosses the
route once, with its signal and the point that starts it before the crossing; the line never sinks
into the ground; the levels grow from a short first level to about ten minutes at the posted limit."""

import functools
import glob
import json
import math
import os
import re
import sys
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools"))

from korvane_scene import scenery, trains as fleet  # noqa: E402
from korvane_scene.pose import Quat  # noqa: E402

GAP = 0.01  # largest gap allowed between a piece's end and the next piece's start
TURN = 0.5  # degrees: largest kink where two pieces meet
CLEARANCE = 3.0  # the line never comes nearer than this to a part of itself further along
DISPLAY_PER_UNIT = 16.5  # speedometer per unit a second
CAR_PITCH = 2.2 + 0.35  # a cart and its gap


# ---------------------------------------------------------------- reading a scene


def walk(o, parent=None):
    yield o, parent
    for c in o.get("children", []):
        yield from walk(c, o)


def fields(o, kind):
    for c in o.get("components", []):
        if c["type"] == kind:
            return c.get("fields", {})
    return None


def rotation(t):
    r = t.get("rotation")
    if r is None:
        return Quat()
    if isinstance(r, dict):
        return Quat(r["x"], r["y"], r["z"], r["w"])
    return Quat.euler(*r)


def add(a, b):
    return tuple(x + y for x, y in zip(a, b))


def sub(a, b):
    return tuple(x - y for x, y in zip(a, b))


def length(a):
    return math.sqrt(sum(x * x for x in a))


def angle_between(q1, q2):
    d = abs(q1.x * q2.x + q1.y * q2.y + q1.z * q2.z + q1.w * q2.w)
    return math.degrees(2.0 * math.acos(min(1.0, d)))


class Level:
    """One level scene: its objects by id with world poses (positions and rotations composed down the
    tree), its track pieces with their ends, and the route in driving order."""

    def __init__(self, path):
        self.path = path
        self.name = os.path.splitext(os.path.basename(path))[0]
        with open(path, encoding="utf-8") as f:
            self.doc = json.load(f)
        self.objects, self.parent, self.world = {}, {}, {}
        for root in self.doc["objects"]:
            self._place(root, (0.0, 0.0, 0.0), Quat())
        self.tracks = {i: o for i, o in self.objects.items() if fields(o, "Track") is not None}
        tm = next(fields(o, "TrackManager") for o in self.objects.values() if fields(o, "TrackManager") is not None)
        self.route = [r["ref"] for r in tm["GameTracks"]]
        self.extra = [r["ref"] for r in tm.get("ExtraPlayerTracks", [])]
        self.gm = next(fields(o, "GameManager") for o in self.objects.values() if fields(o, "GameManager") is not None)

    def _place(self, o, pos, rot, parent=None):
        t = o.get("transform", {})
        local = tuple(t.get("position", (0, 0, 0)))
        wpos = add(pos, rot * local)
        wrot = rot * rotation(t)
        oid = o.get("id")
        if oid:
            self.objects[oid] = o
            self.parent[oid] = parent
            self.world[oid] = (wpos, wrot)
        for c in o.get("children", []):
            self._place(c, wpos, wrot, oid)

    def start(self, tid):
        return self.world[tid]

    def end(self, tid):
        pos, rot = self.world[tid]
        e = fields(self.tracks[tid], "Track")["endTransform"]
        return add(pos, rot * tuple(e["position"])), rot * rotation(e)

    def chords(self, ids):
        return [(self.start(t)[0], self.end(t)[0]) for t in ids]

    def named(self, name):
        return [(i, o) for i, o in self.objects.items() if o.get("name") == name]

    def line_length(self):
        return sum(length(sub(b, a)) for a, b in self.chords(self.route))

    def distance_along(self, point):
        """Distance along the route to the foot of `point` on it (plan view), and how far off it is."""
        best, at, run = float("inf"), 0.0, 0.0
        for a, b in self.chords(self.route):
            d = (b[0] - a[0], b[2] - a[2])
            n = d[0] ** 2 + d[1] ** 2
            t = 0.0 if n == 0 else max(0.0, min(1.0, ((point[0] - a[0]) * d[0] + (point[2] - a[2]) * d[1]) / n))
            foot = (a[0] + d[0] * t, a[2] + d[1] * t)
            miss = math.hypot(point[0] - foot[0], point[2] - foot[1])
            if miss < best:
                best, at = miss, run + t * math.sqrt(n)
            run += math.sqrt(n)
        return at, best


# ---------------------------------------------------------------- plan geometry


def seg_distance(p, q):
    """Shortest distance between two segments in the plan (x, z), 0 when they cross."""
    (a, b), (c, d) = [((s[0][0], s[0][2]), (s[1][0], s[1][2])) for s in (p, q)]

    def cross(o, u, v):
        return (u[0] - o[0]) * (v[1] - o[1]) - (u[1] - o[1]) * (v[0] - o[0])

    if (cross(a, b, c) > 0) != (cross(a, b, d) > 0) and (cross(c, d, a) > 0) != (cross(c, d, b) > 0):
        return 0.0

    def point_seg(p0, s0, s1):
        dx, dz = s1[0] - s0[0], s1[1] - s0[1]
        n = dx * dx + dz * dz
        t = 0.0 if n == 0 else max(0.0, min(1.0, ((p0[0] - s0[0]) * dx + (p0[1] - s0[1]) * dz) / n))
        return math.hypot(p0[0] - s0[0] - dx * t, p0[1] - s0[1] - dz * t)

    return min(point_seg(a, c, d), point_seg(b, c, d), point_seg(c, a, b), point_seg(d, a, b))


def level_paths():
    routes = sorted(glob.glob(os.path.join(ROOT, "assets", "levels", "Level*.route")),
                    key=lambda p: int(re.findall(r"\d+", os.path.basename(p))[0]))
    return [os.path.join(ROOT, "assets", "scenes", os.path.basename(r)[:-6] + ".json") for r in routes]


LEVELS = [Level(p) for p in level_paths()]


def route_look(level):
    """The theme, time and weather the level's route file chooses (None for what it leaves out)."""
    path = os.path.join(ROOT, "assets", "levels", level.name + ".route")
    look = {"theme": None, "time": None, "weather": None}
    with open(path, encoding="utf-8") as f:
        for line in f:
            words = line.split("#", 1)[0].split()
            if len(words) == 2 and words[0] in look:
                look[words[0]] = words[1]
    return look


def trains(level):
    """The carts of each selectable train: the level's own trains, or the fleet its PlayerTrains
    prefab instance places."""
    out = []
    for i, o in level.objects.items():
        if o.get("name") == "PlayerTrains":
            if o.get("prefab") == "PlayerTrains":
                out = [t["cars"] + 1 for t in fleet.fleet()]
            else:
                out = [len(t.get("children", [])) for t in o["children"]]
    return out


# ---------------------------------------------------------------- the checks


class LevelSet(unittest.TestCase):
    def test_twenty_levels_numbered_in_turn(self):
        self.assertEqual([lv.name for lv in LEVELS], [f"Level{n}" for n in range(1, 21)])

    def test_levels_grow_from_a_short_first_level_to_about_ten_minutes(self):
        minutes = []
        for lv in LEVELS:
            limit = lv.gm["CurSpeedLimit"]
            minutes.append(lv.line_length() / (limit / DISPLAY_PER_UNIT) / 60.0)
        self.assertLess(minutes[0], 3.5, "the first level is a short tutorial")
        self.assertEqual(min(minutes), minutes[0])
        self.assertLess(max(minutes), 11.0)
        self.assertGreater(minutes[-1], 8.0, "the last level is the long one")
        self.assertLessEqual(minutes[0] * 2.5, minutes[-1])
        stations = [lv.gm["TotalStations"] for lv in LEVELS]
        self.assertEqual(stations, sorted(stations), "stations never fewer than the level before")
        self.assertEqual((stations[0], stations[-1]), (2, 6))

    def test_twenty_places_a_player_tells_apart(self):
        looks = [route_look(lv) for lv in LEVELS]
        for lv, look in zip(LEVELS, looks):
            self.assertNotIn(None, look.values(), f"{lv.name} chooses its theme, time and weather")
        self.assertEqual(looks[0], {"theme": "farmland", "time": "day", "weather": "clear"}, "the tutorial stays a clear day")
        themes = [lk["theme"] for lk in looks]
        self.assertEqual(set(themes), set(scenery.THEMES), "every theme has its levels")
        self.assertLessEqual(max(themes.count(t) for t in themes), 3, "no theme takes over")
        self.assertEqual({lk["time"] for lk in looks}, set(scenery.TIMES))
        self.assertEqual({lk["weather"] for lk in looks}, set(scenery.WEATHERS))
        combos = [tuple(lk.values()) for lk in looks]
        self.assertEqual(len(set(combos)), len(combos), "no two levels look alike")
        for a, b in zip(themes, themes[1:]):
            self.assertNotEqual(a, b, "the next level takes the player somewhere else")
        self.assertTrue(any(lv.named("Bridge") for lv in LEVELS) and any(lv.named("Tunnel") for lv in LEVELS))

    def test_junctions_on_both_sides(self):
        sides = set()
        for lv in LEVELS:
            for i, o in lv.objects.items():
                j = fields(o, "TurnTrigger")
                if j is not None:
                    left = fields(lv.tracks[j["LeftTrack"]["ref"]], "Track")
                    sides.add("left" if left["TrackIndex"] > 0 else "right")
        self.assertEqual(sides, {"left", "right"})


def each_level(check):
    """Runs the check on every level, each as its own subtest."""

    @functools.wraps(check)
    def run(self):
        for lv in LEVELS:
            with self.subTest(level=lv.name):
                check(self, lv)

    return run


class EachLevel(unittest.TestCase):

    @each_level
    def test_pieces_meet_end_to_start(self, lv):
        self.assertGreater(len(lv.route), 5)
        for tid, o in lv.tracks.items():
            f = fields(o, "Track")
            nxt = f.get("_nextTrack")
            if nxt is None:
                self.assertEqual(f["outOfTrack"], 2, f"{tid} ends the line with a buffer stop")
                continue
            epos, erot = lv.end(tid)
            spos, srot = lv.start(nxt["ref"])
            self.assertLess(length(sub(epos, spos)), GAP, f"gap between {tid} and {nxt['ref']}")
            if fields(lv.tracks[nxt["ref"]], "Track").get("_prevTrack", {}).get("ref") == tid:
                self.assertLess(angle_between(erot, srot), TURN, f"kink between {tid} and {nxt['ref']}")
        for a, b in zip(lv.route, lv.route[1:]):
            self.assertEqual(fields(lv.tracks[a], "Track")["_nextTrack"]["ref"], b, "route order")
            self.assertEqual(fields(lv.tracks[b], "Track")["_prevTrack"]["ref"], a, "route order")
        self.assertEqual([fields(lv.tracks[t], "Track")["TrackIndex"] for t in lv.route],
                         list(range(1, len(lv.route) + 1)))

    @each_level
    def test_the_players_line_never_crosses_or_nears_itself(self, lv):
        segs = lv.chords(lv.route)
        for i in range(len(segs)):
            for k in range(i + 3, len(segs)):
                self.assertGreater(seg_distance(segs[i], segs[k]), CLEARANCE,
                                   f"pieces {i + 1} and {k + 1} of the line come together")
        # a wrong branch leaves the line at its points and never meets it again
        branches = {}
        for t in lv.extra:
            branches.setdefault(t.split("_")[0], []).append(t)
        for name, ids in branches.items():
            for b in lv.chords(ids)[1:]:
                for k, s in enumerate(segs):
                    self.assertGreater(seg_distance(b, s), 1.0, f"{name} runs into piece {k + 1}")

    @each_level
    def test_lamps_and_headlights_after_dark_only(self, lv):
        lit = scenery.TIMES[route_look(lv)["time"]]["lamps"]
        fleet_obj = next(o for o in lv.objects.values() if o.get("prefab") == "PlayerTrains")
        lamps = fleet_obj.get("overrides", {}).get("playertrains", {}).get("components", {}).get("TrainLamps", {})
        self.assertEqual(lamps.get("fields", {}).get("lit", False), lit, "the driven train's lamps")
        platforms = [i for i, o in lv.objects.items()
                     if o.get("name") == "Start Station" or re.fullmatch(r"Station \d+", o.get("name", ""))]
        self.assertGreaterEqual(len(platforms), 3)
        for pid in platforms:
            lights = [c for c in lv.objects[pid]["children"] if c.get("name") == "PlatformLamp"]
            if not lit:
                self.assertEqual(lights, [], f"{pid}: no lamps by day")
                continue
            self.assertGreaterEqual(len(lights), 2, f"{pid}: a lit platform")
            for lamp in lights:
                self.assertTrue(any(fields(c, "PointLight") for c in lamp["children"]), f"{lamp['id']} gives light")

    @each_level
    def test_bridges_and_tunnels_are_whole(self, lv):
        for bid, b in lv.named("Bridge"):
            parts = [c.get("name") for c in b["children"]]
            self.assertEqual(parts.count("Abutment"), 2, bid)
            self.assertGreaterEqual(parts.count("BridgeDeck"), 2, bid)
            self.assertEqual(parts.count("Parapet"), 2 * parts.count("BridgeDeck"), bid)
            for c in b["children"]:
                if c["name"] == "Pier":
                    top = c["transform"]["position"][1] + c["transform"]["scale"][1] / 2
                    deck = min(d["transform"]["position"][1] - d["transform"]["scale"][1] / 2
                               for d in b["children"] if d["name"] == "BridgeDeck")
                    self.assertAlmostEqual(top, deck, delta=0.35, msg=f"{c['id']} holds the deck up")
        for tid, t in lv.named("Tunnel"):
            parts = [c.get("name") for c in t["children"]]
            self.assertEqual(parts.count("Portal"), 2, tid)
            self.assertEqual(parts.count("BoreWall"), 2 * parts.count("BoreRoof"), tid)
            for c in t["children"]:
                if c["name"] == "Portal":
                    self.assertTrue(any(fields(k, "MeshRenderer") and fields(k, "MeshRenderer").get("unlit") for k in c["children"]
                                        if k["name"] == "BoreDark"), f"{c['id']}: a dark mouth")

    @each_level
    def test_the_line_stays_on_or_above_the_ground(self, lv):
        for t in lv.route + lv.extra:
            self.assertGreaterEqual(min(lv.start(t)[0][1], lv.end(t)[0][1]), -0.01, t)

    @each_level
    def test_every_station_has_its_stop_markings_and_fits_every_train(self, lv):
        longest = max(trains(lv)) * CAR_PITCH
        stations = [(i, o) for i, o in lv.objects.items() if re.fullmatch(r"station\d+", i)]
        self.assertEqual(len(stations), lv.gm["TotalStations"])
        self.assertTrue(2 <= len(stations) <= 6)
        last = -1.0
        for sid, o in sorted(stations, key=lambda s: int(s[0][7:])):
            kids = {c["name"]: c for c in o.get("children", [])}
            for part in ("Platform", "PlatformEdge", "StopMark", "ParkingTrigger", "StationFigures"):
                self.assertIn(part, kids, f"{sid} has its {part}")
            if "ParkingSpot" in kids:
                # one marking at the stopping spot per selectable train
                shapes = kids["ParkingSpot"]["children"][0]["children"]
                self.assertEqual([m["name"] for m in shapes], [f"Marking{k + 1}" for k in range(len(trains(lv)))], sid)
            stop = kids["ParkingTrigger"]
            self.assertEqual(stop.get("tag"), "ParkingTrigger")
            box = fields(stop, "BoxCollider")
            self.assertTrue(box and box.get("isTrigger"), f"{sid}: the stopping volume is a trigger")
            # the volume stands on the line, each further along than the one before
            at, off = lv.distance_along(lv.world[stop["id"]][0])
            self.assertLess(off, 0.5, f"{sid}: the stopping volume is {off:.2f} off the line")
            self.assertGreater(at, last + 50, f"{sid} comes after the station before")
            last = at
            # the nose rests at the mark with the whole train beside the platform
            half = kids["Platform"]["transform"]["scale"][2] / 2
            mark = kids["StopMark"]["transform"]["position"][2]
            self.assertLess(mark, half)
            self.assertGreaterEqual(mark - longest, -half, f"{sid}: the longest train overhangs the platform")
        self.assertGreater(last, lv.line_length() - 30, "the last station is the terminus")

    @each_level
    def test_every_junction_has_its_branches_arrow_and_barrier(self, lv):
        barriers = [lv.world[i][0] for i, o in lv.objects.items() if o.get("tag") == "Barricade"]
        markers = {name: [lv.distance_along(lv.world[i][0])[0] for i, _ in lv.named(name)]
                   for name in ("LeftTurnIndicator", "RightTurnIndicator", "HideIndicators")}
        found = 0
        for jid, o in lv.objects.items():
            j = fields(o, "TurnTrigger")
            if j is None:
                continue
            found += 1
            entry, left, right = j["EntryTrack"]["ref"], j["LeftTrack"]["ref"], j["RightTrack"]["ref"]
            for b in (left, right):
                self.assertEqual(fields(lv.tracks[b], "Track")["_prevTrack"]["ref"], entry, f"{jid}: {b}")
            self.assertIn(fields(lv.tracks[entry], "Track")["_nextTrack"]["ref"], (left, right))
            # the left branch bears left of the right one, seen from the points
            epos, erot = lv.end(entry)
            lx = (erot.inverse() * sub(lv.end(left)[0], epos))[0]
            rx = (erot.inverse() * sub(lv.end(right)[0], epos))[0]
            self.assertLess(lx, rx, f"{jid}: the left branch is on the left")
            on_route = [b for b in (left, right) if fields(lv.tracks[b], "Track")["TrackIndex"] > 0]
            self.assertEqual(len(on_route), 1, f"{jid}: one branch carries the route")
            side = "Left" if on_route[0] == left else "Right"
            # the trigger stands at the points, the arrow for the route's side before them
            self.assertLess(length(sub(lv.world[jid][0], epos)), 5.0)
            at = lv.distance_along(epos)[0]
            self.assertTrue(any(at - 150 < m < at for m in markers[f"{side}TurnIndicator"]),
                            f"{jid}: a {side.lower()} arrow before the points")
            self.assertFalse(any(at - 150 < m < at for m in markers[("Right" if side == "Left" else "Left") + "TurnIndicator"]),
                             f"{jid}: no arrow the wrong way")
            self.assertTrue(any(at - 30 < m < at for m in markers["HideIndicators"]), f"{jid}: the arrow goes again")
            # the wrong branch runs to a buffer stop with a barrier
            wrong = right if on_route[0] == left else left
            while fields(lv.tracks[wrong], "Track").get("_nextTrack"):
                wrong = fields(lv.tracks[wrong], "Track")["_nextTrack"]["ref"]
            self.assertEqual(fields(lv.tracks[wrong], "Track")["outOfTrack"], 2)
            wend = lv.end(wrong)[0]
            self.assertTrue(any(length(sub(b, wend)) < 6.0 for b in barriers), f"{jid}: a barrier ends the wrong branch")
        self.assertGreaterEqual(found, 1, "at least one junction")

    @each_level
    def test_every_ai_train_crosses_once_behind_its_signal(self, lv):
        crossings = 0
        route = lv.chords(lv.route)
        branches = lv.chords(lv.extra)
        scoring = {fields(o, "SignalXPTrigger")["MySignal"]["ref"]: i for i, o in lv.objects.items()
                   if fields(o, "SignalXPTrigger") is not None}
        points = {}
        for i, o in lv.objects.items():
            t = fields(o, "AITrigger")
            if t is not None:
                points.setdefault(t["AITrain"]["ref"], {})[t["TriggerType"]] = (i, t)
        for aid, o in lv.objects.items():
            if fields(o, "AITrainController") is None:
                continue
            crossings += 1
            self.assertEqual(sorted(points.get(aid, {})), [0, 1, 2], f"{aid}: start, stop and crossed points")
            sid = points[aid][0][1]["SignalObj"]["ref"]
            self.assertIsNotNone(fields(lv.objects[sid], "Signal"), f"{aid}: its start point names a signal")
            self.assertTrue(all(p[1]["SignalObj"]["ref"] == sid for p in points[aid].values()), aid)
            self.assertIn(sid, scoring, f"{aid}: its signal has a scoring volume on the line")
            # the AI line: the pieces its carts stand on, followed to both ends
            cart = o["children"][0]
            first = fields(cart, "TrackCart")["_currentTrack"]["ref"]
            line = {first}
            for way in ("_prevTrack", "_nextTrack"):
                t = first
                while fields(lv.tracks[t], "Track").get(way):
                    t = fields(lv.tracks[t], "Track")[way]["ref"]
                    line.add(t)
            ai = lv.chords(sorted(line))
            hits = [k for k, r in enumerate(route) if any(seg_distance(a, r) < 0.05 for a in ai)]
            self.assertTrue(1 <= len(hits) <= 2 and hits[-1] - hits[0] <= 1, f"{aid} crosses the route once: {hits}")
            for a in ai:
                for b in branches:
                    self.assertGreater(seg_distance(a, b), 1.0, f"{aid}'s line runs into a wrong branch")
            # where it crosses, and what the driver meets before it
            a0, a1 = ai[0][0], ai[-1][1]
            cross_at = min((lv.distance_along(tuple(a0[i] + (a1[i] - a0[i]) * f / 200 for i in range(3)))
                            for f in range(201)), key=lambda x: x[1])
            self.assertLess(cross_at[1], 0.5)
            signal_at, off = lv.distance_along(lv.world[scoring[sid]][0])
            start_at, start_off = lv.distance_along(lv.world[points[aid][0][0]][0])
            self.assertLess(off, 0.5, f"{aid}: the signal's volume is on the line")
            self.assertLess(start_off, 0.5, f"{aid}: the start point is on the line")
            self.assertTrue(start_at < signal_at < cross_at[0], f"{aid}: start point, signal, then the crossing")
            self.assertLess(cross_at[0] - signal_at, 60.0, f"{aid}: the signal stands just before the crossing")
        self.assertGreaterEqual(crossings, 1, "an AI train in every level")


if __name__ == "__main__":
    unittest.main(verbosity=1)
