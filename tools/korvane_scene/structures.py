"""Bridges and tunnels: the route commands `bridge` and `tunnel` (assets/README.md, "Route files") lay a
straight that is carried over a valley on a deck and piers, or runs through a hill in a bore between
two portals.

The ground is shaped for them through the terrain's line (`TerrainLine`): the open line is cut and
filled to its formation as everywhere; under a bridge a channel is only ever cut (down to the valley
floor, and across the line as a river or a gully), so no ground rises to the deck; over a tunnel the
ground is only ever raised (to the hill's cover above the bore), so none sinks into the line. A
portal's first and last stretch stay in the approach's cutting, so that the ground's mesh, a cell
wide, turns from cutting to hill inside the portal and never across the open line; the chunks a bore
runs through leave that turn out where it would show in the bore (`BoreGroundCut`, from the tunnel's
`TunnelBore`), and a slab of cover closes the top over it.

The level builder calls `own_options` while reading the commands, `place` once the route's length is
known (the checks that need the whole route), `terrain_lines` for the terrain's polylines and
`build` for the objects."""

import math

from .objects import comp, obj
from .pose import Quat, vadd, vscale, vsub
from .scenery import THEMES, visual

COMMANDS = ("bridge", "tunnel")
USAGE = {"bridge": "bridge LENGTH [grade=PERCENT] [depth=D]", "tunnel": "tunnel LENGTH [grade=PERCENT]"}
OWN = {"bridge": {"depth"}, "tunnel": set()}
MIN_LENGTH = {"bridge": 24.0, "tunnel": 36.0}
DEPTH = 6.0  # default: the valley floor this far below the deck
DEPTH_RANGE = (3.0, 40.0)

# polyline kinds of the terrain's line (engine/render/terrain.h)
LINE, CARVE, COVER = 0, 1, 2

PORTAL_RUN = 9.0  # the stretch inside each portal that stays in the approach's cutting
PORTAL_DEPTH = 1.2  # thickness of a portal's wall, in front of the mouth
# The cover over the stretch inside each portal reaches this far in: over the cutting, and over the
# mesh cells (diagonal ones too) where the ground turns to the hill, which the bore leaves out.
PORTAL_COVER = PORTAL_RUN + 15.0
BORE = 1.5  # half width of the bore, rail to wall
BORE_HEIGHT = 2.0  # rail to the underside of the roof
LAP = 0.1  # the bore's faces overlap by this much, along and at the corners
COVER_HEIGHT = 8.5  # least ground above the rail over a tunnel: over a following camera's height
ABUTMENT_BACK = 8.0  # an abutment reaches this far back under the approach (a cell and a half)
ABUTMENT_IN = 3.0  # and this far out under the deck
PIER_SPACING = 12.0
RIVER_REACH = 160.0  # the river (or gully) under a bridge runs this far either side
RIVER_CLEAR = 24.0  # and stops this short of any other part of the line

STONE = [0.62, 0.58, 0.52]
DECK = [0.52, 0.5, 0.48]
BORE_WALL = [0.16, 0.15, 0.14]
DARK = [0.0, 0.0, 0.0]


def own_options(cmd, args, where, error):
    """Splits off the options of `bridge` / `tunnel` (the rest are the straight's)."""
    keep, extra = [], {}
    for w in args:
        key = w.split("=", 1)[0] if "=" in w else None
        if key not in OWN[cmd]:
            keep.append(w)
            continue
        text = w.split("=", 1)[1]
        try:
            value = float(text)
        except ValueError:
            raise error(f"{where}: {key} must be a number, not '{text}'") from None
        lo, hi = DEPTH_RANGE
        if not lo <= value <= hi:
            raise error(f"{where}: a bridge's depth must lie between {lo:g} and {hi:g}")
        extra[key] = value
    return keep, extra


def place(route, route_len, error):
    """Groups the bridge and tunnel pieces into spans (consecutive pieces of one kind make one) and
    refuses what cannot stand on a bridge or in a tunnel: a station, a road crossing, an AI line's
    crossing, a junction's points, or either end of the line."""
    spans = []
    for i, p in enumerate(route.pieces):
        if p.kind is None:
            continue
        if spans and spans[-1]["kind"] == p.kind and spans[-1]["last"] == i - 1:
            spans[-1]["last"] = i
            spans[-1]["end"] = route_len[i + 1]
            spans[-1]["depth"] = max(spans[-1]["depth"], p.kind_options.get("depth", DEPTH))
            continue
        spans.append({"kind": p.kind, "first": i, "last": i, "start": route_len[i], "end": route_len[i + 1],
                      "depth": p.kind_options.get("depth", DEPTH)})
    what = {"bridge": "on the bridge", "tunnel": "in the tunnel"}
    for n, s in enumerate(spans, 1):
        s["number"] = n
        where = f"route: the {s['kind']} from {s['start']:.0f} to {s['end']:.0f}"
        if s["end"] - s["start"] < MIN_LENGTH[s["kind"]] - 1e-6:
            raise error(f"{where} is shorter than {MIN_LENGTH[s['kind']]:g} units")
        if s["start"] < 20.0 or s["end"] > route.length - 10.0:
            raise error(f"{where} needs open line before and after it")

        def inside(a, b, margin=0.0):
            return a < s["end"] + margin and b > s["start"] - margin

        platforms = [(route.start_offset - 16.0, route.start_offset + 6.0, "the start platform")]
        platforms += [(st["distance"] - st["length"], st["distance"], f"station {k}") for k, st in enumerate(route.stations, 1)]
        for a, b, name in platforms:
            if inside(a, b, 4.0):
                raise error(f"{where}: {name} cannot stand {what[s['kind']]}")
        for item in getattr(route, "lineside", []):
            if item["kind"] in ("hornzone", "aitrain") and inside(item["distance"] - 6.0, item["distance"] + 6.0):
                crossing = "a road crossing" if item["kind"] == "hornzone" else f"AI train '{item['name']}''s crossing"
                raise error(f"{where}: {crossing} cannot lie {what[s['kind']]}")
        for j in route.junctions:
            d = route_len[j["entry"].index]
            if inside(d - 8.0, d + 8.0):
                raise error(f"{where}: junction {j['number']}'s points cannot lie {what[s['kind']]}")
    route.spans = spans


def spans(route):
    return getattr(route, "spans", [])


def floor_height(route, s, at):
    """The valley floor under a bridge's deck at `at`: its depth below the line, and under the water
    where the theme has water."""
    y = at[1] - s["depth"]
    water = THEMES[route.theme]["water"]
    return y if water is None else min(y, water - 1.2)


# ---------------------------------------------------------------- the ground


def _samples(a, b, step):
    n = max(1, math.ceil((b - a) / step - 1e-9))
    return [a + (b - a) * k / n for k in range(n + 1)]


def terrain_lines(route, point_at, step):
    """The polylines of the terrain's line as (points, kind): the open line in runs between the
    structures, the channels under the bridges and the cover over the tunnels."""
    gaps = []  # stretches of the route the open line leaves out
    extra = []
    for s in spans(route):
        if s["kind"] == "bridge":
            gaps.append((s["start"], s["end"]))
            ds = _samples(s["start"], s["end"], step)
            pts = [(p[0], floor_height(route, s, p), p[2]) for p in (point_at(route, d).pos for d in ds)]
            extra.append((pts, CARVE))
            extra += _river(route, point_at, s, min(p[1] for p in pts), step)
        else:
            gaps.append((s["start"] + PORTAL_RUN, s["end"] - PORTAL_RUN))
            ds = _samples(s["start"] + PORTAL_RUN, s["end"] - PORTAL_RUN, step)
            extra.append(([vadd(point_at(route, d).pos, (0, COVER_HEIGHT, 0)) for d in ds], COVER))
    runs, a = [], 0.0
    for g0, g1 in gaps + [(route.length, route.length)]:
        if g0 > a:
            runs.append(_samples(a, g0, step))
        a = g1
    lines = [([point_at(route, d).pos for d in run], LINE) for run in runs]
    return lines + extra


def _river(route, point_at, s, floor, step):
    """A channel across the line under the middle of a bridge, each way until it would come near
    another part of the line."""
    mid = point_at(route, (s["start"] + s["end"]) / 2)
    right = mid.right()
    others = [point_at(route, d).pos for d in _samples(0.0, route.length, step)
              if d < s["start"] - 40.0 or d > s["end"] + 40.0]
    ends = []
    for side in (-1, 1):
        reach = 0.0
        while reach < RIVER_REACH:
            nxt = reach + step
            at = vadd(mid.pos, vscale(right, side * nxt))
            if any(math.hypot(at[0] - o[0], at[2] - o[2]) < RIVER_CLEAR for o in others):
                break
            reach = nxt
        ends.append(vadd(mid.pos, vscale(right, side * reach)))
    if math.hypot(ends[1][0] - ends[0][0], ends[1][2] - ends[0][2]) < 1.0:
        return []
    n = max(1, math.ceil(math.hypot(ends[1][0] - ends[0][0], ends[1][2] - ends[0][2]) / step))
    pts = [vadd(ends[0], vscale(vsub(ends[1], ends[0]), k / n)) for k in range(n + 1)]
    return [([(p[0], floor, p[2]) for p in pts], CARVE)]


def clear_of_structures(route, point_at, pos, margin):
    """False where `pos` (x, z) lies over a bridge's valley or a tunnel's hill, where no tree or house
    belongs: within `margin` of a span's stretch of line, or of the valley across a bridge."""
    for s in spans(route):
        a, b = s["start"], s["end"]
        for d in _samples(a, b, 6.0):
            p = point_at(route, d).pos
            if math.hypot(pos[0] - p[0], pos[2] - p[2]) < margin:
                return False
        if s["kind"] == "bridge":
            mid = point_at(route, (a + b) / 2)
            fwd = mid.forward()
            along = (pos[0] - mid.pos[0]) * fwd[0] + (pos[2] - mid.pos[2]) * fwd[2]
            if abs(along) < (b - a) / 2 + margin:
                return False
    return True


# ---------------------------------------------------------------- the objects


def _span(a, b):
    """The middle of the line from point a to point b, its heading and slope in degrees, its length."""
    mid = vscale(vadd(a, b), 0.5)
    d = vsub(b, a)
    yaw = math.degrees(math.atan2(d[0], d[2]))
    pitch = -math.degrees(math.atan2(d[1], math.hypot(d[0], d[2])))
    return mid, yaw, pitch, math.sqrt(d[0] ** 2 + d[1] ** 2 + d[2] ** 2)


def _box(oid, name, colour, a, b, width, height, drop, texture=None, unlit=False):
    """A box along the line from point a to point b (positions), `width` across, `height` tall, its
    top `drop` below the line."""
    mid, yaw, pitch, length = _span(a, b)
    return visual(oid, name, "box", colour, pos=(mid[0], mid[1] - drop - height / 2, mid[2]), scale=(width, height, length),
                  rot=[pitch, yaw, 0], texture=texture, unlit=unlit)


def _face(oid, name, a, b, width, rise, roll):
    """One face of a bore from point a to point b, `width` across, `rise` above the line, turned by
    `roll` about the line from facing up (-90: facing right, 90: left, 180: down)."""
    mid, yaw, pitch, length = _span(a, b)
    # the built-in plane is 10 units a side; each face laps over the next, so that no seam between them
    # shows the hill's gaps behind
    return visual(oid, name, "plane", BORE_WALL, pos=(mid[0], mid[1] + rise, mid[2]),
                  scale=((width + LAP) / 10, 1, (length + LAP) / 10), rot=[pitch, yaw, roll])


def _offset(pose, across):
    return vadd(pose.pos, vscale(pose.right(), across))


def _bridge(route, point_at, s):
    bid = f"bridge{s['number']}"
    a, b = s["start"], s["end"]
    depth = s["depth"]
    out = []
    ds = _samples(a, b, 12.0)
    for k in range(len(ds) - 1):
        p, q = point_at(route, ds[k]), point_at(route, ds[k + 1])
        out.append(_box(f"{bid}_deck{k + 1}", "BridgeDeck", DECK, p.pos, q.pos, 3.2, 0.5, 0.31))
        for side, x in (("l", -1.55), ("r", 1.55)):
            out.append(_box(f"{bid}_parapet{side}{k + 1}", "Parapet", STONE, _offset(p, x), _offset(q, x), 0.16, 0.55, -0.45,
                            texture="brick"))
    # piers stand a little into the valley floor, between the abutments
    inner = (a + ABUTMENT_IN, b - ABUTMENT_IN)
    count = max(0, math.floor((inner[1] - inner[0]) / PIER_SPACING))
    for k in range(count):
        d = inner[0] + (inner[1] - inner[0]) * (k + 1) / (count + 1)
        p = point_at(route, d)
        top, bottom = p.pos[1] - 0.81, floor_height(route, s, p.pos) - 1.0
        out.append(visual(f"{bid}_pier{k + 1}", "Pier", "box", STONE, pos=(p.pos[0], (top + bottom) / 2, p.pos[2]),
                          scale=(2.4, top - bottom, 1.4), rot=[0, p.yaw, 0], texture="brick"))
    # abutments at both ends hold the deck and the end of each embankment: stepped, narrow under the
    # deck and wider lower down, each step no higher than the embankment's side beside it
    for k, (d0, d1) in enumerate(((a - ABUTMENT_BACK, a + ABUTMENT_IN), (b - ABUTMENT_IN, b + ABUTMENT_BACK))):
        p, q = point_at(route, d0), point_at(route, d1)
        drop = max(p.pos[1] - floor_height(route, s, p.pos), q.pos[1] - floor_height(route, s, q.pos)) + 0.7
        steps = [(0.32, 2.0)] + [(depth * t / 3, 2.6 + 1.6 * depth * t / 3 + 0.5) for t in (1, 2)]
        for n, (top, half) in enumerate(steps):
            name = "Abutment" if n == 0 else "AbutmentStep"
            out.append(_box(f"{bid}_abutment{k + 1}" + (f"_step{n}" if n else ""), name, STONE, p.pos, q.pos, 2 * half,
                            drop - top, top, texture="brick"))
    return obj(bid, "Bridge", children=out)


def _tunnel(route, point_at, s):
    tid = f"tunnel{s['number']}"
    a, b = s["start"], s["end"]
    out = []
    ds = _samples(a, b, 12.0)
    # The bore's walls, roof and floor face inwards only (the driving views keep inside the bore). The
    # floor, under the ballast and showing only beside it, closes the gaps the ground leaves where it
    # turns from cutting to hill (BoreGroundCut).
    for k in range(len(ds) - 1):
        p, q = point_at(route, ds[k]), point_at(route, ds[k + 1])
        for side, x, roll in (("l", -BORE, -90), ("r", BORE, 90)):
            out.append(_face(f"{tid}_wall{side}{k + 1}", "BoreWall", _offset(p, x), _offset(q, x), BORE_HEIGHT + 0.3,
                             BORE_HEIGHT / 2 - 0.15, roll))
        out.append(_face(f"{tid}_roof{k + 1}", "BoreRoof", p.pos, q.pos, 2 * BORE, BORE_HEIGHT, 180))
        out.append(_face(f"{tid}_floor{k + 1}", "BoreFloor", p.pos, q.pos, 2 * BORE, -0.2, 0))
    # over the stretch inside each portal, where the ground is still the approach's cutting and then
    # turns to the hill, a slab of the hill's ground closes the top up to the cover (a little under the
    # hill's own ground, which draws over it where the two meet)
    ground = THEMES[route.theme]["grass"]
    top = COVER_HEIGHT - 0.35
    run = min(PORTAL_COVER, (b - a) / 2)  # the two never overlap
    for k, (d0, d1) in enumerate(((a, a + run), (b - run, b))):
        p, q = point_at(route, d0), point_at(route, d1)
        slab = _box(f"{tid}_cover{k + 1}", "PortalCover", ground, p.pos, q.pos, 2 * (2.6 + 1.6 * COVER_HEIGHT), top - BORE_HEIGHT - 0.4,
                    -top, texture="grass")
        slab["components"][1]["fields"]["textureScale"] = 6.0
        out.append(slab)
    for k, (d, facing) in enumerate(((a, 1.0), (b, -1.0))):
        p = point_at(route, d)
        pid = f"{tid}_portal{k + 1}"
        yaw = p.yaw if facing > 0 else p.yaw + 180.0
        face = COVER_HEIGHT + 0.6
        # the face round the mouth stands as wide as the cutting it closes
        width = 2 * (2.6 + 1.6 * COVER_HEIGHT)
        out.append(obj(pid, "Portal", p.pos, Quat.euler(0, yaw, 0), children=[
            visual(f"{pid}_left", "PortalWall", "box", STONE, pos=(-(BORE + width / 2) / 2 - 0.0, face / 2 - 0.6, -0.6),
                   scale=(width / 2 - BORE, face, 1.2), texture="brick"),
            visual(f"{pid}_right", "PortalWall", "box", STONE, pos=((BORE + width / 2) / 2, face / 2 - 0.6, -0.6),
                   scale=(width / 2 - BORE, face, 1.2), texture="brick"),
            visual(f"{pid}_lintel", "PortalArch", "box", STONE, pos=(0, BORE_HEIGHT + (face - 0.6 - BORE_HEIGHT) / 2, -0.6),
                   scale=(2 * BORE, face - 0.6 - BORE_HEIGHT, 1.2), texture="brick"),
            visual(f"{pid}_coping", "Coping", "box", DECK, pos=(0, face - 0.55, -0.6), scale=(width + 0.4, 0.3, 1.5)),
            # the dark of the bore: a face seen only from outside
            visual(f"{pid}_dark", "BoreDark", "plane", DARK, pos=(0, BORE_HEIGHT / 2, 0.5), scale=(2 * BORE / 10, 1, BORE_HEIGHT / 10),
                   rot=[-90, 0, 0], unlit=True),
        ]))
    # The bore as the cameras and the ground see it (game/track/tunnel_bore.h): the cameras keep inside
    # it, and the ground chunks it runs through leave out what would show inside (BoreGroundCut).
    bore = comp("TunnelBore", points=[[round(c, 3) for c in point_at(route, d).pos] for d in ds], halfWidth=BORE,
                height=BORE_HEIGHT, hillWidth=round(2.6 + 1.6 * COVER_HEIGHT, 3), hillHeight=COVER_HEIGHT, portalDepth=PORTAL_DEPTH)
    return obj(tid, "Tunnel", components=[bore], children=out)


def bore_footprints(route, point_at):
    """(id, lo, hi) of every tunnel's bore: its object's id and the x, z box round its line."""
    out = []
    for s in spans(route):
        if s["kind"] != "tunnel":
            continue
        pts = [point_at(route, d).pos for d in _samples(s["start"], s["end"], 12.0)]
        lo = (min(p[0] for p in pts) - BORE, min(p[2] for p in pts) - BORE)
        hi = (max(p[0] for p in pts) + BORE, max(p[2] for p in pts) + BORE)
        out.append((f"tunnel{s['number']}", lo, hi))
    return out


def build(route, point_at):
    """The "Structures" object: every bridge and tunnel of the route."""
    out = []
    for s in spans(route):
        out.append(_bridge(route, point_at, s) if s["kind"] == "bridge" else _tunnel(route, point_at, s))
    return [obj("structures", "Structures", children=out)] if out else []
