#!/usr/bin/env python3
"""Korvane Rail level builder: turns a short route description into a level scene file.

    python3 tools/level_builder.py assets/levels/Level1.route -o assets/scenes/Level1.json

The route format is described in assets/README.md ("Route files"). The scene it writes holds the
numbered Track pieces, the TrackManager, the GameManager with the driving HUD, the player trains,
ground and simple scenery. Axes, rotations and Euler angles follow korvane_scene/pose.py, which
follows the engine.
"""

import argparse
import math
import shlex
import sys

from korvane_scene import lineside, passengers, scenery, structures, trains as fleet, tutorial
from korvane_scene.objects import comp, obj, ref, visual
from korvane_scene.output import write_or_check
from korvane_scene.pose import Pose, Quat, heading, relative, vadd, vround, vscale, vsub
from korvane_scene.shots import camera_objects, platform_middle
from korvane_scene.terrain import terrain_objects
from level_hud import build_hud

# ---------------------------------------------------------------- route description

MAX_STRAIGHT = 50.0  # longest straight piece
MAX_ARC = 15.0  # widest arc of one curved piece, degrees


class RouteError(Exception):
    pass


def parse_options(words, allowed, where):
    opts = {}
    for w in words:
        if "=" not in w:
            raise RouteError(f"{where}: expected key=value, not '{w}'")
        k, v = w.split("=", 1)
        if k not in allowed:
            raise RouteError(f"{where}: unknown option '{k}' (allowed: {', '.join(sorted(allowed))})")
        opts[k] = v
    return opts


def number(text, where, what):
    try:
        return float(text)
    except ValueError:
        raise RouteError(f"{where}: {what} must be a number, not '{text}'") from None


class Piece:
    def __init__(self, start, end, length, strength, index, branch=None):
        self.start, self.end, self.length, self.strength = start, end, length, strength
        self.index = index  # TrackIndex
        self.branch = branch  # None for the route, else the junction number
        self.id = None
        self.kind = None  # "bridge" or "tunnel" (tools/korvane_scene/structures.py), else open line
        self.kind_options = {}
        self.prev = None
        self.next = None
        self.end_stop = False


class Route:
    def __init__(self):
        self.name = "Level"
        self.level = 1
        self.title = ""  # the name on the level's card
        self.pieces = []  # route pieces in driving order
        self.extra = []  # wrong branches
        self.junctions = []  # dicts
        self.markers = []  # dicts: name, tag, pose, size
        self.stations = []  # dicts: pose, length
        self.barriers = []  # dicts: pose
        self.trains = []  # dicts: name, cars, colour
        self.speed_limit = 60
        self.start_offset = 12.0  # the lead cart's distance from the route start
        self.scenery = 1
        self.theme = "farmland"
        self.time = "day"
        self.weather = "clear"
        self.relief = None  # the theme's


def arc_pieces(pose, radius, angle, side, grade_to, bank_to, index_of):
    """Cuts an arc (or a straight when radius is 0) into pieces; yields (start, end, length, strength)."""
    out = []
    if radius <= 0:
        n = max(1, math.ceil(angle / MAX_STRAIGHT - 1e-9))
        run = angle / n
        turn = 0.0
    else:
        n = max(1, math.ceil(angle / MAX_ARC - 1e-9))
        turn = angle / n * (-1.0 if side == "left" else 1.0)
        run = radius * math.radians(abs(turn))
    g0, b0 = pose.grade, pose.bank
    cur = pose.copy()
    for i in range(n):
        t1 = (i + 1) / n
        end = Pose(yaw=cur.yaw + turn, grade=g0 + (grade_to - g0) * t1, bank=b0 + (bank_to - b0) * t1)
        # chord in the horizontal plane, then the rise of the average grade over the run
        if turn == 0.0:
            chord_h = run
        else:
            chord_h = 2.0 * radius * math.sin(math.radians(abs(turn)) / 2.0)
        rise = run * (cur.grade + end.grade) / 2.0
        across, _, along = vscale(heading(cur.yaw + turn / 2.0), chord_h)
        d = (across, rise, along)
        end.pos = vadd(cur.pos, d)
        chord = math.sqrt(d[0] ** 2 + d[1] ** 2 + d[2] ** 2)
        a = math.radians(abs(turn))
        # Hermite tangents of 4 R tan(a/4) follow a circle closely; as a multiple of the chord
        strength = 1.0 if a < 1e-6 else (4.0 * radius * math.tan(a / 4.0)) / chord
        out.append((cur.copy(), end, math.hypot(run, rise), strength))
        cur = end
    return out


def parse_route(text, source="route"):
    r = Route()
    pose = Pose()
    pending_junction = None
    for lineno, raw in enumerate(text.splitlines(), 1):
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        where = f"{source}:{lineno}"
        words = shlex.split(line)
        cmd, args = words[0], words[1:]

        def new_pieces(segs, branch=None):
            made = []
            for s, e, length, strength in segs:
                made.append(Piece(s, e, length, strength, 0, branch))
            return made

        if cmd == "level":
            if len(args) != 2:
                raise RouteError(f"{where}: level NAME NUMBER")
            r.name, r.level = args[0], int(number(args[1], where, "level number"))
        elif cmd == "title":
            if len(args) != 1:
                raise RouteError(f'{where}: title "NAME" (one quoted name)')
            r.title = args[0]
        elif cmd == "speedlimit":
            r.speed_limit = int(number(args[0], where, "speed limit"))
        elif cmd == "train":
            if len(args) < 1:
                raise RouteError(f"{where}: train NAME [cars=N] [colour=R,G,B]")
            o = parse_options(args[1:], {"cars", "colour"}, where)
            colour = [number(c, where, "colour") for c in o.get("colour", "0.8,0.1,0.1").split(",")]
            if len(colour) != 3:
                raise RouteError(f"{where}: colour=R,G,B")
            cars = int(number(o.get("cars", "2"), where, "cars"))
            if cars < 1:
                raise RouteError(f"{where}: a train needs at least one car behind the locomotive")
            r.trains.append({"name": args[0], "cars": cars, "colour": colour})
        elif cmd in ("straight", "curve") + structures.COMMANDS:
            kind, extra = None, {}
            if cmd in structures.COMMANDS:
                # a straight carried over a valley or through a hill
                kind = cmd
                if len(args) < 1:
                    raise RouteError(f"{where}: {structures.USAGE[cmd]}")
                args, extra = structures.own_options(cmd, args, where, RouteError)
                cmd = "straight"
            if cmd == "straight":
                if len(args) < 1:
                    raise RouteError(f"{where}: straight LENGTH [grade=PERCENT] [bank=DEGREES]")
                length = number(args[0], where, "length")
                radius, side, rest = 0.0, "", args[1:]
                amount = length
            else:
                if len(args) < 3 or args[0] not in ("left", "right"):
                    raise RouteError(f"{where}: curve left|right RADIUS ANGLE [grade=PERCENT] [bank=DEGREES]")
                side = args[0]
                radius = number(args[1], where, "radius")
                amount = number(args[2], where, "angle")
                rest = args[3:]
                if radius <= 0 or amount <= 0:
                    raise RouteError(f"{where}: radius and angle must be positive")
            if amount <= 0:
                raise RouteError(f"{where}: length must be positive")
            o = parse_options(rest, {"grade", "bank"}, where)
            grade = number(o["grade"], where, "grade") / 100.0 if "grade" in o else pose.grade
            bank = number(o["bank"], where, "bank") if "bank" in o else 0.0
            if "bank" in o and side:
                # lean into the curve: a positive roll about +Z lifts the right rail
                bank = abs(bank) if side == "left" else -abs(bank)
            segs = arc_pieces(pose, radius, amount, side, grade, bank, None)
            made = new_pieces(segs)
            for p in made:
                p.kind, p.kind_options = kind, extra
            if pending_junction is not None:
                pending_junction["route_first"] = made[0]
                pending_junction = None
            r.pieces.extend(made)
            pose = segs[-1][1].copy()
        elif cmd == "junction":
            # junction left|right [default=left|right] [wrong=LENGTH] [radius=R] [angle=A]
            if len(args) < 1 or args[0] not in ("left", "right"):
                raise RouteError(f"{where}: junction left|right [default=left|right] [wrong=LENGTH] [radius=R] [angle=A]")
            if not r.pieces:
                raise RouteError(f"{where}: a junction needs a piece before it")
            o = parse_options(args[1:], {"default", "wrong", "radius", "angle"}, where)
            route_side = args[0]
            wrong_side = "right" if route_side == "left" else "left"
            default = o.get("default", route_side)
            if default not in ("left", "right"):
                raise RouteError(f"{where}: default=left|right")
            radius = number(o.get("radius", "120"), where, "radius")
            angle = number(o.get("angle", "20"), where, "angle")
            wrong_len = number(o.get("wrong", "60"), where, "wrong")
            j = {"entry": r.pieces[-1], "route_side": route_side, "default_left": default == "left",
                 "number": len(r.junctions) + 1, "pose": pose.copy()}
            level_pose = pose.copy()
            # the wrong branch levels out, so its barrier stands clear of the ground
            wseg = arc_pieces(level_pose, radius, angle, wrong_side, 0.0, 0.0, None)
            wseg += arc_pieces(wseg[-1][1], 0.0, wrong_len, "", 0.0, 0.0, None)
            wrong = new_pieces(wseg, branch=j["number"])
            for p in wrong:
                p.index = -2
            j["wrong_first"] = wrong[0]
            j["wrong"] = wrong
            wrong[-1].end_stop = True
            end = wseg[-1][1]
            r.barriers.append({"pose": Pose(vadd(end.pos, vscale(end.forward(), -4.0)), end.yaw, end.grade), "tag": "Barricade"})
            r.extra.extend(wrong)
            r.junctions.append(j)
            pending_junction = j
        elif cmd in ("marker", "station"):
            # marker NAME [tag=TAG] [at=DISTANCE_BACK] / station [length=L]
            o = parse_options(args[1:] if cmd == "marker" else args,
                              {"tag", "back", "size"} if cmd == "marker" else {"length"}, where)
            if cmd == "marker":
                if not args:
                    raise RouteError(f"{where}: marker NAME [tag=TAG] [back=DISTANCE] [size=X,Y,Z]")
                size = [number(c, where, "size") for c in o.get("size", "8,6,2").split(",")]
                r.markers.append({"name": args[0], "tag": o.get("tag", "Untagged"), "back": number(o.get("back", "0"), where, "back"),
                                  "size": size, "after": len(r.pieces)})
            else:
                r.stations.append({"length": number(o.get("length", "40"), where, "length"), "after": len(r.pieces)})
        elif cmd in lineside.COMMANDS:
            lineside.parse(r, cmd, args, where, len(r.pieces), RouteError)
        elif cmd == "scenery":
            r.scenery = int(number(args[0], where, "scenery density"))
        elif cmd in ("theme", "time", "weather"):
            table = {"theme": scenery.THEMES, "time": scenery.TIMES, "weather": scenery.WEATHERS}[cmd]
            if len(args) != 1 or args[0] not in table:
                raise RouteError(f"{where}: {cmd} {'|'.join(table)}")
            setattr(r, cmd, args[0])
        elif cmd == "relief":
            if len(args) != 1:
                raise RouteError(f"{where}: relief HEIGHT")
            r.relief = number(args[0], where, "relief")
            if r.relief < 0 or r.relief > 80:
                raise RouteError(f"{where}: relief must lie between 0 and 80")
        else:
            raise RouteError(f"{where}: unknown command '{cmd}'")
    if not r.pieces:
        raise RouteError(f"{source}: the route has no pieces")
    if pending_junction is not None:
        raise RouteError(f"{source}: a junction needs a piece after it")
    if not r.trains:
        # no `train` lines: the level gets the whole fleet (assets/prefabs/PlayerTrains.json)
        r.trains = [{"name": t["name"], "cars": t["cars"], "fleet": True, "colour": t["body"]} for t in fleet.fleet()]
    for i, p in enumerate(r.pieces):
        p.index = i + 1
        p.prev = r.pieces[i - 1] if i > 0 else None
        p.next = r.pieces[i + 1] if i + 1 < len(r.pieces) else None
    r.pieces[-1].end_stop = True
    r.pieces[0].end_stop = True  # a train reversing to the start meets the buffers, not the grass
    for j in r.junctions:
        w = j["wrong"]
        for i, p in enumerate(w):
            p.prev = w[i - 1] if i > 0 else j["entry"]
            p.next = w[i + 1] if i + 1 < len(w) else None
    # markers and stations stand where the route was when they were written
    route_len = [0.0]
    for p in r.pieces:
        route_len.append(route_len[-1] + p.length)
    for m in r.markers + r.stations:
        m["distance"] = route_len[m["after"]] - m.get("back", 0.0)
    r.length = route_len[-1]
    lineside.place(r, route_len, RouteError)
    structures.place(r, route_len, RouteError)
    tutorial.place(r)
    return r


def point_at(route, distance):
    """Pose on the route `distance` units from its start (linear within a piece)."""
    d = max(0.0, min(distance, route.length))
    for p in route.pieces:
        if d <= p.length or p is route.pieces[-1]:
            t = 0.0 if p.length <= 0 else d / p.length
            s, e = p.start, p.end
            pos = vadd(s.pos, vscale(vsub(e.pos, s.pos), t))
            return Pose(pos, s.yaw + (e.yaw - s.yaw) * t, s.grade + (e.grade - s.grade) * t, s.bank + (e.bank - s.bank) * t)
        d -= p.length
    raise AssertionError("unreachable")


# ---------------------------------------------------------------- level objects


CART_LENGTH = 2.2
CART_GAP = 0.35
CART_MASS = 20.0
# A level's cars are heavy: every piece drives with force 600 (set by the game, whatever the scene
# says), so the full-throttle speed is where that force meets the drag of 0.3:
# 600 / (330 x 0.3) = 6.1 units per second, about 100 on the speedometer.
LEVEL_CART_MASS = 330.0
LEVEL_CART_DRAG = 0.3


def piece_resolution(p):
    """Mesh rings per unit: a level straight needs few, a curve or a change of grade or bank more."""
    turn = abs(p.end.yaw - p.start.yaw)
    bend = abs(p.end.grade - p.start.grade) * 100.0 + abs(p.end.bank - p.start.bank)
    if turn < 1e-6 and bend < 1e-6:
        return 0.1
    return 0.5 if turn > 1e-6 else 0.25


def track_piece(p, oid, name, layer=None):
    pos, rot = relative(p.start, p.end)
    fields = {
        "TrackIndex": p.index,
        "endTransform": {"position": vround(pos, 5), "rotation": rot.json()},
        "curveStartStrength": round(p.strength, 6),
        "curveEndStrength": round(p.strength, 6),
        "railMesh": "TrackRail",
        "tieMesh": "TrackTie",
        "tieInterval": 0.75,
        "resolution": piece_resolution(p),
        "outOfTrack": 2 if p.end_stop else 0,
        "acceleration": {"direction": 1},
    }
    if p.prev is not None:
        fields["_prevTrack"] = ref(p.prev.id)
    if p.next is not None:
        fields["_nextTrack"] = ref(p.next.id)
    return obj(oid, name, p.start.pos, p.start.rotation(), layer=layer, components=[
        comp("Track", **fields),
        comp("MeshFilter"),
        comp("MeshRenderer", color=[0.45, 0.42, 0.40, 1.0]),
        comp("MeshCollider"),
    ])


def train_objects(route, t, number, start_distance):
    """A locomotive and its cars, placed on the route behind start_distance, lead cart first."""
    tid = f"train{number}"
    colour = t["colour"]
    dark = [c * 0.45 for c in colour]
    children = []
    for k in range(t["cars"] + 1):
        d = start_distance - k * (CART_LENGTH + CART_GAP)
        pose = point_at(route, d)
        cid = f"{tid}_cart{k}"
        is_loco = k == 0
        name = "Locomotive" if is_loco else f"Car{k}"
        parts = [
            visual(f"{cid}_body", "Body", "box", colour if is_loco else [0.85, 0.85, 0.82] if k % 2 else [0.75, 0.78, 0.8],
                   pos=(0, 0.55, 0), scale=(0.62, 0.7, CART_LENGTH)),
            visual(f"{cid}_stripe", "Stripe", "box", dark, pos=(0, 0.45, 0), scale=(0.64, 0.12, CART_LENGTH * 1.002)),
            visual(f"{cid}_roof", "Roof", "box", dark if is_loco else [0.35, 0.35, 0.38], pos=(0, 0.93, 0), scale=(0.56, 0.08, CART_LENGTH * 0.98)),
            visual(f"{cid}_bogie0", "Bogie", "box", [0.15, 0.15, 0.15], pos=(0, 0.12, CART_LENGTH * 0.32), scale=(0.4, 0.16, 0.5)),
            visual(f"{cid}_bogie1", "Bogie", "box", [0.15, 0.15, 0.15], pos=(0, 0.12, -CART_LENGTH * 0.32), scale=(0.4, 0.16, 0.5)),
        ]
        if is_loco:
            parts.append(visual(f"{cid}_cab", "CabWindow", "box", [0.1, 0.12, 0.16], pos=(0, 0.72, CART_LENGTH / 2), scale=(0.5, 0.25, 0.02)))
            parts.append(visual(f"{cid}_lamp", "HeadLamp", "sphere", [1.0, 0.95, 0.7], pos=(0, 0.4, CART_LENGTH / 2), scale=(0.12, 0.12, 0.05), unlit=True))
            if scenery.lamps_on(route):
                parts.append(scenery.headlight(cid, CART_LENGTH / 2))
            parts.append(obj(f"{cid}_engine", "EngineCollider", (0, 0.5, CART_LENGTH / 2 - 0.2), components=[
                comp("BoxCollider", size=[0.5, 0.5, 0.4], isTrigger=False), comp("TrainEngine")]))
        else:
            parts += passengers.car_parts(cid, k, CART_LENGTH, number * 10 + k * 2)
        cart_fields = {"isFirstCart": is_loco}
        cart_fields["_currentTrack"] = ref(pose_piece(route, d).id)
        children.append(obj(cid, name, pose.pos, pose.rotation(), components=[
            comp("Rigidbody", mass=LEVEL_CART_MASS, drag=LEVEL_CART_DRAG, angularDrag=0.05),
            comp("BoxCollider", center=[0, 0.55, 0], size=[0.62, 0.7, CART_LENGTH]),
            comp("TrackCart", **cart_fields),
        ], children=parts))
        lineside.body_collisions(children[-1])
    return obj(tid, t["name"], components=[comp("TrainController")], children=children)


def uses_fleet(route):
    return any(t.get("fleet") for t in route.trains)


def pose_piece(route, distance):
    d = max(0.0, min(distance, route.length))
    for p in route.pieces:
        if d <= p.length:
            return p
        d -= p.length
    return route.pieces[-1]


def level_cameras(route):
    """The driving views, the action camera and the level's shots (tools/korvane_scene/shots.py)."""
    longest = max(t["cars"] + 1 for t in route.trains) * (CART_LENGTH + CART_GAP) - CART_GAP
    lengths = [s["length"] for s in route.stations] or [22.0]
    # the start platform's middle stands 5 units behind the lead cart (see the start station below)
    return camera_objects(longest, -5.0, platform_middle(lengths[0]), platform_middle(lengths[-1]))


def build_scene(route, hud_builder=None):
    for i, p in enumerate(route.pieces):
        p.id = f"track{p.index:03d}"
    for j in route.junctions:
        for i, p in enumerate(j["wrong"]):
            p.id = f"branch{j['number']}_{i + 1}"
    roots = []
    roots += scenery.environment(route)

    pieces = [track_piece(p, p.id, f"Track {p.index:03d}") for p in route.pieces]
    for j in route.junctions:
        pieces += [track_piece(p, p.id, f"Branch {j['number']}-{i + 1}", layer=10) for i, p in enumerate(j["wrong"])]
    # the ballast bed under every piece; the terrain builds the embankments and cuttings around it
    beds = []
    for p in route.pieces + route.extra:
        mid = vscale(vadd(p.start.pos, p.end.pos), 0.5)
        slope = math.degrees(math.atan2(p.end.pos[1] - p.start.pos[1], p.length))
        beds.append(scenery.visual(f"bed_{p.id}", "Ballast", "box", [0.62, 0.6, 0.57], pos=(mid[0], mid[1] - 0.16, mid[2]),
                                   scale=(2.8, 0.3, p.length + 0.6), rot=[-slope, p.start.yaw + (p.end.yaw - p.start.yaw) / 2, 0],
                                   texture="ballast"))
        beds[-1]["components"][1]["fields"]["textureScale"] = 1.2
    roots.append(obj("tracks", "Tracks", children=pieces))
    roots.append(obj("ballast", "Ballast", children=beds))

    lines = []
    for j in route.junctions:
        n = j["number"]
        entry = j["entry"]
        pose = entry.end
        route_first, wrong_first = j["route_first"], j["wrong_first"]
        left, right = (route_first, wrong_first) if j["route_side"] == "left" else (wrong_first, route_first)
        lines.append(obj(f"junction{n}", f"Junction {n}", vadd(pose.pos, vscale(pose.forward(), -3.0)), Quat.euler(0, pose.yaw, 0), components=[
            comp("BoxCollider", isTrigger=True, size=[3.0, 3.0, 10.0]),
            comp("TurnTrigger", EntryTrack=ref(entry.id), LeftTrack=ref(left.id), RightTrack=ref(right.id), DefaultLeft=j["default_left"]),
        ]))
    for i, b in enumerate(route.barriers):
        p = b["pose"]
        lines.append(obj(f"barrier{i + 1}", "Barrier", vadd(p.pos, (0, 0.6, 0)), Quat.euler(0, p.yaw, 0), tag=b["tag"], components=[
            comp("BoxCollider", size=[1.6, 1.2, 0.4]),
        ], children=[
            visual(f"barrier{i + 1}_board", "Board", "box", [0.9, 0.1, 0.1], scale=(1.6, 0.5, 0.2), pos=(0, 0.2, 0)),
            visual(f"barrier{i + 1}_post0", "Post", "box", [0.9, 0.9, 0.9], scale=(0.15, 1.2, 0.15), pos=(-0.7, -0.1, 0)),
            visual(f"barrier{i + 1}_post1", "Post", "box", [0.9, 0.9, 0.9], scale=(0.15, 1.2, 0.15), pos=(0.7, -0.1, 0)),
        ]))
    for i, m in enumerate(route.markers):
        p = point_at(route, m["distance"])
        lines.append(obj(f"marker{i + 1}", m["name"], vadd(p.pos, (0, m["size"][1] / 2, 0)), Quat.euler(0, p.yaw, 0), tag=m["tag"],
                         components=[comp("BoxCollider", isTrigger=True, size=m["size"])]))
        # the driver sees a lineside board where a horn zone or a speed check begins
        board = {"HornZoneMain": [1.0, 0.8, 0.1], "XPTrigger": [0.95, 0.95, 0.95]}.get(m["name"], {"XPTrigger": [0.95, 0.95, 0.95]}.get(m["tag"]))
        if board:
            q = point_at(route, m["distance"] - m["size"][2] / 2)
            at = vadd(q.pos, vscale(q.right(), 2.2))
            bid = f"board{i + 1}"
            lines.append(obj(bid, "LinesideBoard", at, Quat.euler(0, q.yaw, 0), children=[
                visual(f"{bid}_post", "Post", "box", [0.35, 0.35, 0.35], pos=(0, 0.9, 0), scale=(0.08, 1.8, 0.08)),
                visual(f"{bid}_face", "Face", "box", board, pos=(0, 1.9, 0), scale=(0.7, 0.7, 0.05), rot=[0, 0, 45]),
                visual(f"{bid}_rim", "Rim", "box", [0.1, 0.1, 0.1], pos=(0, 1.9, 0.01), scale=(0.78, 0.78, 0.04), rot=[0, 0, 45]),
            ]))
    def platform(sid, name, p, length, extra=()):
        return obj(sid, name, p.pos, Quat.euler(0, p.yaw, 0), children=[
            scenery.textured(visual(f"{sid}_platform", "Platform", "box", [0.7, 0.7, 0.68], pos=(1.6, 0.25, 0), scale=(1.8, 0.5, length)),
                             "platform"),
            visual(f"{sid}_edge", "PlatformEdge", "box", [0.95, 0.85, 0.2], pos=(0.75, 0.51, 0), scale=(0.12, 0.02, length)),
            visual(f"{sid}_shelter", "Shelter", "box", [0.3, 0.45, 0.7], pos=(2.0, 1.6, 0), scale=(1.2, 0.12, length * 0.4)),
            visual(f"{sid}_post0", "ShelterPost", "box", [0.85, 0.85, 0.85], pos=(2.4, 1.05, -length * 0.18), scale=(0.1, 1.1, 0.1)),
            visual(f"{sid}_post1", "ShelterPost", "box", [0.85, 0.85, 0.85], pos=(2.4, 1.05, length * 0.18), scale=(0.1, 1.1, 0.1)),
        ] + (scenery.platform_lamps(sid, length) if scenery.lamps_on(route) else []) + list(extra))

    # the train starts beside the first platform, where the passengers board
    lines.append(platform("startstation", "Start Station", point_at(route, route.start_offset - 5.0), 22.0,
                          [passengers.station_figures("startstation", 22.0, 0, True)]))
    for i, s in enumerate(route.stations):
        p = point_at(route, s["distance"] - s["length"] / 2)
        lines.append(platform(f"station{i + 1}", f"Station {i + 1}", p, s["length"], [
            obj(f"station{i + 1}_stop", "ParkingTrigger", (0, 0.6, s["length"] / 2 - 3.0), tag="ParkingTrigger",
                components=[comp("BoxCollider", isTrigger=True, size=[1.5, 1.5, 4.0])]),
            # where the locomotive's nose comes to rest: the stop counts as it enters the volume
            visual(f"station{i + 1}_mark", "StopMark", "box", [1.0, 1.0, 1.0], pos=(0, 0.03, s["length"] / 2 - 4.6), scale=(1.2, 0.02, 0.25)),
            passengers.station_figures(f"station{i + 1}", s["length"], 10 * (i + 1), False),
        ]))
    lines += passengers.figure_switches(route, point_at)
    # buffer stops at both ends of the line
    first, last = route.pieces[0].start, route.pieces[-1].end
    for bid, pose, back in (("buffer_start", first, -1.2), ("buffer_end", last, 1.2)):
        at = vadd(pose.pos, vscale(pose.forward(), back))
        lines.append(obj(bid, "BufferStop", at, Quat.euler(0, pose.yaw, 0), children=[
            visual(f"{bid}_beam", "Beam", "box", [0.85, 0.1, 0.1], pos=(0, 0.55, 0), scale=(1.2, 0.3, 0.3)),
            visual(f"{bid}_stripe", "Stripe", "box", [0.95, 0.95, 0.95], pos=(0, 0.55, 0), scale=(0.3, 0.31, 0.31)),
            visual(f"{bid}_base", "Base", "box", [0.3, 0.3, 0.3], pos=(0, 0.2, 0), scale=(1.0, 0.4, 0.6)),
        ]))
    lineside.build(route, lineside.Helpers(lambda d: point_at(route, d), track_piece, Piece, arc_pieces), lines, roots)
    roots.append(obj("lineside", "Lineside", children=lines))

    start = route.start_offset
    if uses_fleet(route):
        roots.append(fleet.fleet_instance(route, point_at, pose_piece, start, ref, lit=scenery.lamps_on(route)))
    else:
        trains = [train_objects(route, t, k + 1, start) for k, t in enumerate(route.trains)]
        for t in trains:
            t["active"] = False
        roots.append(obj("playertrains", "PlayerTrains", children=trains))

    roots.append(obj("trackmanager", "TrackManager", components=[
        comp("TrackManager", GameTracks=[ref(p.id) for p in route.pieces], ExtraPlayerTracks=[ref(p.id) for p in route.extra])]))
    gm_fields = {"TotalStations": max(1, len(route.stations)), "CurSpeedLimit": route.speed_limit,
                 "TrainsParent": ref("playertrains"), "HornClip": "horn", "BrakeClip": "brake"}
    gm = obj("gamemanager", "GameManager", components=[
        comp("GameManager", **gm_fields),
        comp("AudioSource", playOnAwake=False),
        comp("DesktopControls"),
    ])
    roots.append(gm)
    roots += level_cameras(route)
    if hud_builder:
        hud_builder(route, roots, gm_fields)
        lineside.crash_panel(roots)
    roots += structures.build(route, point_at)
    roots.append(obj("scenery", "Scenery", children=scenery.scenery_objects(route, point_at)))
    roots += terrain_objects(route, point_at, ["scenery"])
    return {"comment": f"{route.name}: generated by tools/level_builder.py from its route file; do not edit by hand.",
            "objects": roots}


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("route", help="route description file")
    ap.add_argument("-o", "--output", required=True, help="scene file to write")
    ap.add_argument("--check", action="store_true", help="only report whether the output is up to date")
    a = ap.parse_args(argv)
    try:
        with open(a.route, encoding="utf-8") as f:
            route = parse_route(f.read(), a.route)
    except (OSError, RouteError) as e:
        print(f"level_builder: {e}", file=sys.stderr)
        return 1
    scene = build_scene(route, hud_builder=build_hud)
    if not write_or_check(a.output, scene, a.check):
        return 1
    if a.check:
        return 0
    print(f"{a.output}: {len(route.pieces)} route pieces, {route.length:.0f} units, {len(route.trains)} trains")
    return 0


if __name__ == "__main__":
    sys.exit(main())
