#!/usr/bin/env python3
"""Korvane Rail level builder: turns a short route description into a level scene file.

    python3 tools/level_builder.py assets/levels/Level1.route -o assets/scenes/Level1.json

The route format is described in assets/README.md ("Route files"). The scene it writes holds the
numbered Track pieces, the TrackManager, the GameManager with the driving HUD, the player trains,
ground and simple scenery. Geometry uses the game's axes: +X right, +Y up, +Z forward, Euler
read-out yaw (Y) x pitch (X) x roll (Z), rotations applied right factor first.
"""

import argparse
import json
import math
import shlex
import sys

# ---------------------------------------------------------------- pose algebra


class Quat:
    __slots__ = ("x", "y", "z", "w")

    def __init__(self, x=0.0, y=0.0, z=0.0, w=1.0):
        self.x, self.y, self.z, self.w = x, y, z, w

    @staticmethod
    def axis_angle(axis, degrees):
        h = math.radians(degrees) * 0.5
        s = math.sin(h)
        return Quat(axis[0] * s, axis[1] * s, axis[2] * s, math.cos(h))

    @staticmethod
    def euler(pitch, yaw, roll):
        # yaw (Y) x pitch (X) x roll (Z)
        return Quat.axis_angle((0, 1, 0), yaw) * Quat.axis_angle((1, 0, 0), pitch) * Quat.axis_angle((0, 0, 1), roll)

    def __mul__(self, o):
        if isinstance(o, Quat):
            return Quat(
                self.w * o.x + self.x * o.w + self.y * o.z - self.z * o.y,
                self.w * o.y - self.x * o.z + self.y * o.w + self.z * o.x,
                self.w * o.z + self.x * o.y - self.y * o.x + self.z * o.w,
                self.w * o.w - self.x * o.x - self.y * o.y - self.z * o.z,
            )
        # rotate a vector
        qv = Quat(o[0], o[1], o[2], 0.0)
        r = self * qv * self.inverse()
        return (r.x, r.y, r.z)

    def inverse(self):
        return Quat(-self.x, -self.y, -self.z, self.w)

    def json(self):
        return {"x": round(self.x, 7), "y": round(self.y, 7), "z": round(self.z, 7), "w": round(self.w, 7)}


def vadd(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def vsub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def vscale(a, s):
    return (a[0] * s, a[1] * s, a[2] * s)


def vround(a, n=4):
    return [round(c, n) + 0.0 for c in a]


class Pose:
    """A point on the route: position, heading (yaw), grade (rise per run) and bank (roll)."""

    def __init__(self, pos=(0.0, 0.0, 0.0), yaw=0.0, grade=0.0, bank=0.0):
        self.pos, self.yaw, self.grade, self.bank = pos, yaw, grade, bank

    def rotation(self):
        # climbing means the nose goes up: negative pitch about +X
        return Quat.euler(-math.degrees(math.atan(self.grade)), self.yaw, self.bank)

    def forward(self):
        return self.rotation() * (0.0, 0.0, 1.0)

    def right(self):
        return Quat.euler(0, self.yaw, 0) * (1.0, 0.0, 0.0)

    def copy(self):
        return Pose(self.pos, self.yaw, self.grade, self.bank)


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
        self.prev = None
        self.next = None
        self.end_stop = False


class Route:
    def __init__(self):
        self.name = "Level"
        self.level = 1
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
        mid_yaw = math.radians(cur.yaw + turn / 2.0)
        rise = run * (cur.grade + end.grade) / 2.0
        d = (math.sin(mid_yaw) * chord_h, rise, math.cos(mid_yaw) * chord_h)
        end.pos = vadd(cur.pos, d)
        chord = math.sqrt(d[0] ** 2 + d[1] ** 2 + d[2] ** 2)
        a = math.radians(abs(turn))
        # Hermite tangents of 4 R tan(a/4) follow a circle closely; as a multiple of the chord
        strength = 1.0 if a < 1e-6 else (4.0 * radius * math.tan(a / 4.0)) / chord
        out.append((cur.copy(), end, math.hypot(run, rise), strength))
        cur = end
    return out


def parse_route(text, label="route"):
    r = Route()
    pose = Pose()
    pending_junction = None
    for lineno, raw in enumerate(text.splitlines(), 1):
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        where = f"{label}:{lineno}"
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
        elif cmd in ("straight", "curve"):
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
        elif cmd == "scenery":
            r.scenery = int(number(args[0], where, "scenery density"))
        else:
            raise RouteError(f"{where}: unknown command '{cmd}'")
    if not r.pieces:
        raise RouteError(f"{label}: the route has no pieces")
    if pending_junction is not None:
        raise RouteError(f"{label}: a junction needs a piece after it")
    if not r.trains:
        r.trains.append({"name": "Train1", "cars": 2, "colour": [0.8, 0.1, 0.1]})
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


# ---------------------------------------------------------------- scene objects


def obj(oid, name, pos=(0, 0, 0), rot=None, scale=None, components=(), children=(), tag=None, layer=None, active=None):
    o = {"id": oid, "name": name}
    if tag:
        o["tag"] = tag
    if layer is not None:
        o["layer"] = layer
    if active is not None:
        o["active"] = active
    t = {"position": vround(pos)}
    if rot is not None:
        t["rotation"] = rot.json() if isinstance(rot, Quat) else vround(rot, 3)
    if scale is not None:
        t["scale"] = vround(scale)
    o["transform"] = t
    if components:
        o["components"] = list(components)
    if children:
        o["children"] = list(children)
    return o


def comp(type_name, **fields):
    c = {"type": type_name}
    if fields:
        c["fields"] = fields
    return c


def ref(oid):
    return {"ref": oid}


def call(target, component, operation, argument=None, dynamic=False):
    c = {"target": ref(target), "component": component, "operation": operation}
    if argument is not None:
        c["argument"] = argument
    if dynamic:
        c["dynamic"] = True
    return c


def visual(oid, name, mesh, colour, pos=(0, 0, 0), scale=(1, 1, 1), rot=None, unlit=False):
    r = comp("MeshRenderer", color=list(colour) + [1.0])
    if unlit:
        r["fields"]["unlit"] = True
    return obj(oid, name, pos, rot, scale, [comp("MeshFilter", mesh=mesh), r])


def relative(start, end):
    """End pose in the start pose's frame."""
    qs = start.rotation()
    inv = qs.inverse()
    return inv * vsub(end.pos, start.pos), inv * end.rotation()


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
            parts.append(obj(f"{cid}_engine", "EngineCollider", (0, 0.5, CART_LENGTH / 2 - 0.2), components=[
                comp("BoxCollider", size=[0.5, 0.5, 0.4], isTrigger=False), comp("TrainEngine")]))
        cart_fields = {"isFirstCart": is_loco}
        cart_fields["_currentTrack"] = ref(pose_piece(route, d).id)
        children.append(obj(cid, name, pose.pos, pose.rotation(), components=[
            comp("Rigidbody", mass=LEVEL_CART_MASS, drag=LEVEL_CART_DRAG, angularDrag=0.05),
            comp("BoxCollider", center=[0, 0.55, 0], size=[0.62, 0.7, CART_LENGTH]),
            comp("TrackCart", **cart_fields),
        ], children=parts))
    return obj(tid, t["name"], components=[comp("TrainController")], children=children)


def pose_piece(route, distance):
    d = max(0.0, min(distance, route.length))
    for p in route.pieces:
        if d <= p.length:
            return p
        d -= p.length
    return route.pieces[-1]


def scenery_objects(route):
    """Trees and houses beside the line, placed by a fixed pattern so the file rebuilds identically."""
    out = []
    step = 40.0 / max(1, route.scenery)
    d = 20.0
    n = 0
    while d < route.length:
        pose = point_at(route, d)
        right = pose.right()
        for side in (-1, 1):
            n += 1
            off = 7.0 + (n * 37 % 11)
            base = vadd(pose.pos, vscale(right, side * off))
            base = (base[0], 0.0 if base[1] < 0.5 else base[1] - 0.5, base[2])
            if n % 5 == 0:
                h = 2.5 + n % 3
                out.append(visual(f"house{n}", "House", "box", [0.78, 0.66, 0.5], pos=vadd(base, (0, h / 2, 0)), scale=(4, h, 5),
                                  rot=[0, pose.yaw, 0]))
                out.append(visual(f"roof{n}", "HouseRoof", "box", [0.55, 0.2, 0.15], pos=vadd(base, (0, h + 0.3, 0)), scale=(4.4, 0.6, 5.4),
                                  rot=[0, pose.yaw, 0]))
            else:
                h = 2.0 + (n * 13 % 7) * 0.4
                out.append(visual(f"trunk{n}", "TreeTrunk", "cylinder", [0.4, 0.27, 0.15], pos=vadd(base, (0, h / 4, 0)), scale=(0.5, h / 4, 0.5)))
                out.append(visual(f"crown{n}", "TreeCrown", "sphere", [0.16, 0.45 + (n % 4) * 0.05, 0.18], pos=vadd(base, (0, h * 0.6, 0)),
                                  scale=(h * 0.7, h * 0.8, h * 0.7)))
        d += step
    return out


def build_scene(route, hud_builder=None):
    for i, p in enumerate(route.pieces):
        p.id = f"track{p.index:03d}"
    for j in route.junctions:
        for i, p in enumerate(j["wrong"]):
            p.id = f"branch{j['number']}_{i + 1}"
    roots = []
    roots.append(obj("light", "Directional Light", (0, 50, 0), [50, -30, 0], components=[comp("Light", intensity=1.0)]))
    roots.append(obj("render", "Render Settings", components=[comp("RenderSettings", fog=True, fogStart=80.0, fogEnd=420.0)]))
    lo = [min(p.start.pos[i] for p in route.pieces) for i in (0, 2)]
    hi = [max(p.start.pos[i] for p in route.pieces) for i in (0, 2)]
    centre = ((lo[0] + hi[0]) / 2, -0.05, (lo[1] + hi[1]) / 2)
    size = (hi[0] - lo[0] + 400, hi[1] - lo[1] + 400)
    roots.append(visual("ground", "Ground", "plane", [0.36, 0.55, 0.3], pos=centre, scale=(size[0] / 10, 1, size[1] / 10)))

    pieces = [track_piece(p, p.id, f"Track {p.index:03d}") for p in route.pieces]
    for j in route.junctions:
        pieces += [track_piece(p, p.id, f"Branch {j['number']}-{i + 1}", layer=10) for i, p in enumerate(j["wrong"])]
    # embankments where the line runs above the ground
    banks = []
    for p in route.pieces + route.extra:
        mid = vscale(vadd(p.start.pos, p.end.pos), 0.5)
        if mid[1] > 0.3:
            banks.append(visual(f"bank_{p.id}", "Embankment", "box", [0.5, 0.45, 0.36], pos=(mid[0], mid[1] / 2 - 0.12, mid[2]),
                                scale=(2.6, mid[1], p.length + 0.4), rot=[0, p.start.yaw + (p.end.yaw - p.start.yaw) / 2, 0]))
    roots.append(obj("tracks", "Tracks", children=pieces))
    if banks:
        roots.append(obj("embankments", "Embankments", children=banks))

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
            visual(f"{sid}_platform", "Platform", "box", [0.7, 0.7, 0.68], pos=(1.6, 0.25, 0), scale=(1.8, 0.5, length)),
            visual(f"{sid}_edge", "PlatformEdge", "box", [0.95, 0.85, 0.2], pos=(0.75, 0.51, 0), scale=(0.12, 0.02, length)),
            visual(f"{sid}_shelter", "Shelter", "box", [0.3, 0.45, 0.7], pos=(2.0, 1.6, 0), scale=(1.2, 0.12, length * 0.4)),
            visual(f"{sid}_post0", "ShelterPost", "box", [0.85, 0.85, 0.85], pos=(2.4, 1.05, -length * 0.18), scale=(0.1, 1.1, 0.1)),
            visual(f"{sid}_post1", "ShelterPost", "box", [0.85, 0.85, 0.85], pos=(2.4, 1.05, length * 0.18), scale=(0.1, 1.1, 0.1)),
        ] + list(extra))

    # the train starts beside the first platform, where the passengers board
    lines.append(platform("startstation", "Start Station", point_at(route, route.start_offset - 5.0), 22.0))
    for i, s in enumerate(route.stations):
        p = point_at(route, s["distance"] - s["length"] / 2)
        lines.append(platform(f"station{i + 1}", f"Station {i + 1}", p, s["length"], [
            obj(f"station{i + 1}_stop", "ParkingTrigger", (0, 0.6, s["length"] / 2 - 3.0), tag="ParkingTrigger",
                components=[comp("BoxCollider", isTrigger=True, size=[1.5, 1.5, 4.0])]),
            # where the locomotive's nose comes to rest: the stop counts as it enters the volume
            visual(f"station{i + 1}_mark", "StopMark", "box", [1.0, 1.0, 1.0], pos=(0, 0.03, s["length"] / 2 - 4.6), scale=(1.2, 0.02, 0.25)),
        ]))
    # buffer stops at both ends of the line
    first, last = route.pieces[0].start, route.pieces[-1].end
    for bid, pose, back in (("buffer_start", first, -1.2), ("buffer_end", last, 1.2)):
        at = vadd(pose.pos, vscale(pose.forward(), back))
        lines.append(obj(bid, "BufferStop", at, Quat.euler(0, pose.yaw, 0), children=[
            visual(f"{bid}_beam", "Beam", "box", [0.85, 0.1, 0.1], pos=(0, 0.55, 0), scale=(1.2, 0.3, 0.3)),
            visual(f"{bid}_stripe", "Stripe", "box", [0.95, 0.95, 0.95], pos=(0, 0.55, 0), scale=(0.3, 0.31, 0.31)),
            visual(f"{bid}_base", "Base", "box", [0.3, 0.3, 0.3], pos=(0, 0.2, 0), scale=(1.0, 0.4, 0.6)),
        ]))
    roots.append(obj("lineside", "Lineside", children=lines))

    start = route.start_offset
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
        comp("OpeningShotStandIn"),
    ])
    roots.append(gm)
    roots.append(obj("maincamera", "Main Camera", (0, 3, -8), tag="MainCamera", components=[
        comp("Camera", fieldOfView=55.0, farClipPlane=900.0, backgroundColor=[0.55, 0.72, 0.9, 1.0]),
        comp("AudioListener"),
        comp("ChaseCamera", distance=13.0, height=4.5, lookAhead=6.0, side=-3.5),
    ]))
    if hud_builder:
        hud_builder(route, roots, gm_fields)
    roots.append(obj("scenery", "Scenery", children=scenery_objects(route)))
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
    text = json.dumps(scene, indent=1) + "\n"
    if a.check:
        try:
            with open(a.output, encoding="utf-8") as f:
                same = f.read() == text
        except OSError:
            same = False
        print(f"{a.output} is {'up to date' if same else 'out of date'}")
        return 0 if same else 1
    with open(a.output, "w", encoding="utf-8") as f:
        f.write(text)
    print(f"{a.output}: {len(route.pieces)} route pieces, {route.length:.0f} units, {len(route.trains)} trains")
    return 0


# ---------------------------------------------------------------- driving display (1280 x 720 landscape)


def rt(anchor=(0.5, 0.5), pos=(0, 0), size=(100, 100), pivot=None, stretch=False):
    if stretch:
        return comp("RectTransform", anchorMin=[0, 0], anchorMax=[1, 1], sizeDelta=[0, 0], anchoredPosition=[0, 0])
    f = {"anchorMin": list(anchor), "anchorMax": list(anchor), "anchoredPosition": list(pos), "sizeDelta": list(size)}
    if pivot is not None:
        f["pivot"] = list(pivot)
    return comp("RectTransform", **f)


def image(colour, sprite=None, alpha=1.0, raycast=True):
    f = {"color": list(colour) + [alpha]}
    if sprite:
        f["sprite"] = sprite
    if not raycast:
        f["raycastTarget"] = False
    return comp("Image", **f)


def label(text, size=28, colour=(1, 1, 1), align=4):
    return comp("Text", text=text, fontSize=size, color=list(colour) + [1.0], alignment=align, raycastTarget=False)


def ui(oid, name, rect, *components, children=(), active=None):
    return obj(oid, name, components=[rect] + list(components), children=children, active=active)


def gm_call(op, argument=None):
    return call("gamemanager", "GameManager", op, argument)


def button(oid, name, anchor, pos, size, text, colour, on_click, sprite="rounded", text_size=24, active=None):
    return ui(oid, name, rt(anchor, pos, size), image(colour, sprite), comp("Button", onClick=on_click),
              children=[ui(oid + "_label", "Label", rt(stretch=True), label(text, text_size))], active=active)


def hold_button(oid, name, anchor, pos, size, text, colour, down, up, sprite="circle"):
    return ui(oid, name, rt(anchor, pos, size), image(colour, sprite), comp("EventTrigger", onPointerDown=down, onPointerUp=up),
              children=[ui(oid + "_label", "Label", rt(stretch=True), label(text, 22))])


def build_hud(route, roots, gm_fields):
    dark = (0.08, 0.1, 0.14)
    lever = ui("accel", "AccelSlider", rt((1, 0), (-90, 250), (70, 360)), image(dark, "rounded", 0.75),
               comp("Slider", minValue=0.0, maxValue=1.0, direction=2, fillRect=ref("accel_fill"), handleRect=ref("accel_handle")),
               children=[
                   ui("accel_fillarea", "Fill Area", rt(stretch=True), children=[
                       ui("accel_fill", "Fill", rt(stretch=True), image((0.2, 0.75, 0.35), "rounded", 0.9, raycast=False))]),
                   ui("accel_handlearea", "Handle Slide Area", rt(stretch=True), children=[
                       ui("accel_handle", "Handle", rt(size=(96, 44)), image((0.92, 0.92, 0.92), "rounded"))]),
                   ui("accel_caption", "Caption", rt((0.5, 1), (0, 22), (140, 30)), label("THROTTLE", 18)),
               ])
    turn = ui("turnslider", "TurnSlider", rt((0, 0), (200, 60), (240, 44)), image(dark, "rounded", 0.7),
              comp("TurnSlider", Thumb=ref("turn_thumb"), canvas=ref("hud")),
              children=[
                  ui("turn_thumb", "Thumb", rt(size=(56, 56)), image((1.0, 0.8, 0.2), "circle", raycast=False)),
                  ui("turn_caption", "Caption", rt((0.5, 1), (0, 22), (240, 30)), label("< JUNCTION >", 18)),
              ])
    controls = ui("uicontrols", "UIControlls", rt(stretch=True), children=[
        lever,
        hold_button("brake", "BrakeButton", (1, 0), (-210, 90), (120, 120), "BRAKE", (0.85, 0.15, 0.12),
                    [gm_call("Brake", True), gm_call("BrakeSound", True)], [gm_call("Brake", False), gm_call("BrakeSound", False)]),
        hold_button("horn", "HornButton", (1, 0), (-210, 230), (100, 100), "HORN", (0.95, 0.6, 0.1),
                    [gm_call("HornButton", True)], [gm_call("HornButton", False)]),
        button("reverse", "ReverseButton", (1, 0), (-210, 350), (120, 60), "REVERSE", (0.3, 0.3, 0.55), [gm_call("ToggeleReverse")], text_size=20),
        button("camera", "CameraButton", (1, 1), (-160, -50), (110, 60), "CAMERA", (0.25, 0.45, 0.6), [gm_call("ChangeCamera")], text_size=20),
        button("pause", "PauseButton", (1, 1), (-50, -50), (70, 60), "II", (0.25, 0.25, 0.3), [gm_call("PauseGame", True)]),
        turn,
        button("turnleft", "LeftTurnButton", (0, 0), (45, 60), (60, 60), "<", (0.3, 0.3, 0.35), [gm_call("TakeTurn", True)], text_size=30),
        button("turnright", "RightTurnButton", (0, 0), (355, 60), (60, 60), ">", (0.3, 0.3, 0.35), [gm_call("TakeTurn", False)], text_size=30),
    ])
    dashboard = ui("dash", "Dashboard", rt((0, 1), (190, -75), (360, 130)), image(dark, "rounded", 0.7), children=[
        ui("speed_caption", "SpeedCaption", rt((0, 1), (60, -25), (110, 30)), label("SPEED", 16)),
        ui("speedtext", "SpeedText", rt((0, 1), (60, -70), (120, 56)), label("0", 44)),
        ui("dist_caption", "DistanceCaption", rt((0, 1), (180, -25), (120, 30)), label("TO GO", 16)),
        ui("distancetext", "DistanceText", rt((0, 1), (180, -70), (120, 56)), label("0", 34)),
        ui("limit_caption", "LimitCaption", rt((0, 1), (300, -25), (110, 30)), label("LIMIT", 16)),
        ui("speedlimittext", "SpeedLimitText", rt((0, 1), (300, -70), (100, 56)), label(str(route.speed_limit), 34, (1, 0.85, 0.3))),
    ])
    points = ui("xp", "Points", rt((0.5, 1), (0, -40), (220, 60)), image(dark, "rounded", 0.7), children=[
        ui("xp_caption", "XPCaption", rt((0, 0.5), (45, 0), (80, 30)), label("XP", 20, (1, 0.85, 0.3))),
        ui("xptext", "XPText", rt((0.5, 0.5), (25, 0), (140, 50)), label("0", 34)),
    ])
    arrows = [
        obj("leftindicator", "LeftIndicator", active=False, rot=[0, 0, 180],
            components=[rt((0.5, 0.5), (-90, 170), (90, 90)), image((1, 0.8, 0.2), "arrow", raycast=False)]),
        obj("rightindicator", "RightIndicator", active=False,
            components=[rt((0.5, 0.5), (90, 170), (90, 90)), image((1, 0.8, 0.2), "arrow", raycast=False)]),
    ]
    note = ui("notetextpop", "NoteTextPop", rt(size=(800, 70)), label("", 40), active=False)
    doors = [
        button("opendoors", "OpenDoorsButton", (0.5, 0), (-120, 110), (200, 80), "OPEN DOORS", (0.15, 0.6, 0.3), [gm_call("OpenDoors")], active=False),
        button("closedoors", "CloseDoorsButton", (0.5, 0), (120, 110), (200, 80), "CLOSE DOORS", (0.6, 0.3, 0.15), [gm_call("CloseDoors")], active=False),
    ]
    pause = ui("pausepanel", "PausePanel", rt(stretch=True), image((0, 0, 0), alpha=0.6), active=False, children=[
        ui("pause_title", "Title", rt((0.5, 0.5), (0, 170), (400, 80)), label("PAUSED", 54)),
        button("resume", "ResumeButton", (0.5, 0.5), (0, 60), (260, 80), "RESUME", (0.2, 0.6, 0.3), [gm_call("PauseGame", False)], text_size=30),
        button("restart", "RestartButton", (0.5, 0.5), (0, -40), (260, 80), "RESTART", (0.6, 0.45, 0.15), [gm_call("Restart")], text_size=30),
        button("home", "HomeButton", (0.5, 0.5), (0, -140), (260, 80), "HOME", (0.3, 0.3, 0.6), [gm_call("Home")], text_size=30),
    ])
    life = ui("lifepanel", "LifePanel", rt(stretch=True), image((0.3, 0, 0), alpha=0.6), active=False, children=[
        ui("life_title", "Title", rt((0.5, 0.5), (0, 60), (600, 80)), label("CRASHED!", 54)),
    ])
    loading = ui("loadingpanel", "LoadingPanel", rt(stretch=True), image((0.05, 0.05, 0.08)), active=False, children=[
        ui("loading_title", "Title", rt(stretch=True), label("LOADING...", 48)),
    ])
    hud = obj("hud", "HUD", components=[
        comp("RectTransform"),
        comp("Canvas", renderMode=0, scaleMode=1, referenceResolution=[1280, 720], matchWidthOrHeight=0.5, sortingOrder=1),
    ], children=[controls, dashboard, points] + arrows + [note] + doors + [pause, life, loading])
    roots.append(hud)
    gm = next(o for o in roots if o["id"] == "gamemanager")
    f = gm["components"][0]["fields"]
    f.update({
        "AccelSlider": ref("accel"), "SpeedText": ref("speedtext"), "XPText": ref("xptext"), "DistanceText": ref("distancetext"),
        "SpeedLimitText": ref("speedlimittext"), "NoteTextPop": ref("notetextpop"), "UIControlls": ref("uicontrols"),
        "DoorsButtons": [ref("opendoors"), ref("closedoors")], "LifePanel": ref("lifepanel"), "PausePanel": ref("pausepanel"),
        "LeftIndicator": ref("leftindicator"), "RightIndicator": ref("rightindicator"), "LoadingPanel": ref("loadingpanel"),
    })
    # The desktop keys and the controller act through the controls they stand for.
    keys = next(c for c in gm["components"] if c["type"] == "DesktopControls")
    keys["fields"] = {
        "brakeButton": ref("brake"), "hornButton": ref("horn"), "reverseButton": ref("reverse"), "cameraButton": ref("camera"),
        "pauseButton": ref("pause"), "resumeButton": ref("resume"), "turnSlider": ref("turnslider"),
    }


if __name__ == "__main__":
    sys.exit(main())
