"""Line-side vocabulary of the level builder: signals with gates, speed zones with boards, horn zones with
road gates, AI trains on a line that crosses the route, the stopping-spot markings of every station and
the crash panel's countdown. The route commands are described in assets/README.md ("Route files").

The level builder calls `parse` for the commands named in COMMANDS, `place` once the route's length
is known, and `build` with its own helpers (`Helpers`) to add the objects to the scene."""

from .objects import call, comp, obj, ref, visual
from .pose import Pose, Quat, heading, vadd, vscale, vsub
from .ui import image, label, rt, ui

COMMANDS = ("signal", "speedzone", "hornzone", "aitrain")

# An AI train is heavier than the player's trains: the same drive force (600) against its drag of 0.3
# settles at 600 / (660 x 0.3) = 3 units per second, a slow freight the player waits for.
AI_CART_MASS = 660.0
AI_CART_DRAG = 0.3
AI_CART_LENGTH = 2.6
AI_CART_GAP = 0.35

# The signal's gate: an arm across the line, raised while green. A trigger that finds the gate in its
# state already restarts that state, so a repeated "Close" is taken and cannot shut a gate opened later.
GATE_UP = [0, 0, -80]
GATE_DOWN = [0, 0, 0]
GATE_CONTROLLER = {
    "triggers": ["Close", "Open"],
    "entry": "Open",
    "states": [
        {"name": "Open", "clips": [{"target": "Arm", "rotation": {"to": GATE_UP}, "duration": 1.5, "easing": "easeInOutQuad"}],
         "transitions": [{"to": "Closed", "trigger": "Close"}, {"to": "Open", "trigger": "Open"}]},
        {"name": "Closed", "clips": [{"target": "Arm", "rotation": {"to": GATE_DOWN}, "duration": 1.5, "easing": "easeInOutQuad"}],
         "transitions": [{"to": "Open", "trigger": "Open"}, {"to": "Closed", "trigger": "Close"}]},
    ],
}


class Helpers:
    """What the level builder lends: its route sampling and its track pieces."""

    def __init__(self, point_at_route, track_piece, piece, arc_pieces):
        self.point_at_route, self.track_piece, self.Piece, self.arc_pieces = point_at_route, track_piece, piece, arc_pieces


def _options(words, allowed, where, error):
    opts = {}
    for w in words:
        if "=" not in w:
            raise error(f"{where}: expected key=value, not '{w}'")
        k, v = w.split("=", 1)
        if k not in allowed:
            raise error(f"{where}: unknown option '{k}' (allowed: {', '.join(sorted(allowed))})")
        opts[k] = v
    return opts


def _number(text, where, what, error):
    try:
        return float(text)
    except ValueError:
        raise error(f"{where}: {what} must be a number, not '{text}'") from None


def parse(route, cmd, args, where, after, error):
    """Reads one line-side command; `after` is the number of route pieces written before it."""
    if not hasattr(route, "lineside"):
        route.lineside = []
    num = lambda text, what: _number(text, where, what, error)  # noqa: E731
    if cmd == "signal":
        if not args or "=" in args[0]:
            raise error(f"{where}: signal NAME [back=DISTANCE]")
        o = _options(args[1:], {"back"}, where, error)
        if any(i["kind"] == "signal" and i["name"] == args[0] for i in route.lineside):
            raise error(f"{where}: a signal named '{args[0]}' is already on the line")
        route.lineside.append({"kind": "signal", "name": args[0], "back": num(o.get("back", "0"), "back"), "after": after})
    elif cmd == "speedzone":
        if not args or "=" in args[0]:
            raise error(f"{where}: speedzone LIMIT [back=DISTANCE]")
        limit = int(num(args[0], "limit"))
        if limit <= 0:
            raise error(f"{where}: a speed limit must be positive")
        o = _options(args[1:], {"back"}, where, error)
        route.lineside.append({"kind": "speedzone", "limit": limit, "back": num(o.get("back", "0"), "back"), "after": after})
    elif cmd == "hornzone":
        o = _options(args, {"back", "approach"}, where, error)
        approach = num(o.get("approach", "30"), "approach")
        if approach < 8:
            raise error(f"{where}: a horn zone needs an approach of at least 8 units")
        route.lineside.append({"kind": "hornzone", "back": num(o.get("back", "0"), "back"), "approach": approach, "after": after})
    elif cmd == "aitrain":
        if not args or "=" in args[0]:
            raise error(f"{where}: aitrain NAME signal=SIGNAL [from=left|right] [cars=N] [colour=R,G,B] [start=D] [lead=D] [run=D]")
        o = _options(args[1:], {"signal", "from", "cars", "colour", "start", "lead", "run", "back"}, where, error)
        if "signal" not in o:
            raise error(f"{where}: an AI train needs the signal its start point turns red (signal=NAME)")
        side = o.get("from", "left")
        if side not in ("left", "right"):
            raise error(f"{where}: from=left|right")
        colour = [num(c, "colour") for c in o.get("colour", "0.15,0.4,0.2").split(",")]
        if len(colour) != 3:
            raise error(f"{where}: colour=R,G,B")
        cars = int(num(o.get("cars", "4"), "cars"))
        if cars < 1:
            raise error(f"{where}: an AI train needs at least one wagon behind its locomotive")
        item = {"kind": "aitrain", "name": args[0], "signal": o["signal"], "from": side, "cars": cars, "colour": colour,
                "start": num(o.get("start", "80"), "start"), "lead": num(o.get("lead", "14"), "lead"),
                "run": num(o.get("run", "70"), "run"), "back": num(o.get("back", "0"), "back"), "after": after}
        if item["start"] <= 0 or item["lead"] <= 0 or item["run"] < 30:
            raise error(f"{where}: start and lead must be positive and run at least 30")
        route.lineside.append(item)


def place(route, route_len, error):
    """Route distances of the line-side items, and the checks that need the whole route."""
    items = getattr(route, "lineside", [])
    signals = {i["name"] for i in items if i["kind"] == "signal"}
    for i in items:
        i["distance"] = route_len[i["after"]] - i["back"]
        if i["kind"] == "aitrain":
            if i["signal"] not in signals:
                raise error(f"route: AI train '{i['name']}' names signal '{i['signal']}', which the route does not place")
            if i["distance"] - i["start"] < 0:
                raise error(f"route: the start point of AI train '{i['name']}' lies before the start of the line")


# ---------------------------------------------------------------- scene objects


def _trigger(size):
    return comp("BoxCollider", isTrigger=True, size=list(size))


def _at_side(p, offset, up=0.0):
    return vadd(vadd(p.pos, vscale(p.right(), offset)), (0, up, 0))


def _signal(item, p):
    sid = f"signal_{item['name']}"
    yaw = Quat.euler(0, p.yaw, 0)
    head = [
        visual(f"{sid}_post", "Post", "box", [0.25, 0.25, 0.25], pos=(0, 1.5, 0), scale=(0.12, 3.0, 0.12)),
        visual(f"{sid}_head", "Head", "box", [0.08, 0.08, 0.08], pos=(0, 3.0, -0.05), scale=(0.36, 0.8, 0.12)),
        obj(f"{sid}_red", "RedLight", (0, 3.2, -0.12), active=False, children=[
            visual(f"{sid}_red_lamp", "Lamp", "sphere", [1.0, 0.1, 0.05], scale=(0.2, 0.2, 0.06), unlit=True)]),
        obj(f"{sid}_green", "GreenLight", (0, 2.8, -0.12), children=[
            visual(f"{sid}_green_lamp", "Lamp", "sphere", [0.1, 1.0, 0.3], scale=(0.2, 0.2, 0.06), unlit=True)]),
        # the gate's arm reaches across the line from the post
        obj(f"{sid}_gate", "Gate", (-0.1, 1.3, 0), components=[comp("Animator", controller=GATE_CONTROLLER)], children=[
            obj(f"{sid}_arm", "Arm", rot=GATE_UP, children=[
                visual(f"{sid}_arm_bar", "Bar", "box", [0.95, 0.95, 0.95], pos=(-1.8, 0, 0), scale=(3.6, 0.12, 0.06)),
                visual(f"{sid}_arm_band", "Band", "box", [0.9, 0.1, 0.1], pos=(-1.8, 0, 0), scale=(0.6, 0.13, 0.07)),
            ]),
        ]),
    ]
    post = obj(sid, f"Signal {item['name']}", _at_side(p, 1.9), yaw, components=[
        comp("Signal", RedLight=ref(f"{sid}_red"), GreenLight=ref(f"{sid}_green"), SignalGate=ref(f"{sid}_gate"))],
        children=head)
    scoring = obj(f"{sid}_xp", "SignalXP", vadd(p.pos, (0, 1.5, 0)), yaw, components=[
        _trigger((4, 3, 1.5)), comp("SignalXPTrigger", MySignal=ref(sid))])
    return [post, scoring]


def _speed_zone(n, item, p):
    zid = f"speedzone{n}"
    yaw = Quat.euler(0, p.yaw, 0)
    board = obj(f"{zid}_board", "SpeedBoard", _at_side(p, 2.2), yaw, children=[
        visual(f"{zid}_post", "Post", "box", [0.35, 0.35, 0.35], pos=(0, 1.2, 0), scale=(0.1, 2.4, 0.1)),
        visual(f"{zid}_disc", "Disc", "cylinder", [0.9, 0.1, 0.1], pos=(0, 2.9, 0.02), scale=(1.5, 0.03, 1.5), rot=[90, 0, 0]),
        visual(f"{zid}_face", "Face", "cylinder", [1.0, 1.0, 1.0], pos=(0, 2.9, -0.01), scale=(1.2, 0.03, 1.2), rot=[90, 0, 0]),
        # the limit, drawn in the world on the board's face (the zone writes it on its first frame)
        obj(f"{zid}_canvas", "Canvas", (0, 2.9, -0.04), scale=(0.01, 0.01, 0.01), components=[
            comp("RectTransform", sizeDelta=[110, 80]), comp("Canvas", renderMode=2)], children=[
            ui(f"{zid}_text", "LimitText", rt(stretch=True), label(str(item["limit"]), 60, (0.05, 0.05, 0.05)))]),
    ])
    zone = obj(zid, "SpeedZone", vadd(p.pos, (0, 2.0, 0)), yaw, tag="SpeedZone", components=[
        _trigger((6, 4, 1.5)), comp("SpeedZone", Limit=item["limit"], SpeedText=ref(f"{zid}_board"))])
    return [zone, board]


def _horn_zone(n, item, p, approach_pose, mid_pose, length):
    hid = f"hornzone{n}"
    yaw = Quat.euler(0, p.yaw, 0)
    road = visual(f"{hid}_road", "Road", "box", [0.22, 0.22, 0.24], pos=vadd(p.pos, (0, -0.02, 0)), scale=(40, 0.06, 5), rot=[0, p.yaw, 0])
    gates = []
    for k, side in ((1, -1), (2, 1)):
        # a gate on each side of the line, across the road; raised (90 about z) until the train comes
        at = vadd(_at_side(p, side * 3.2), vscale(heading(p.yaw), -side * 2.0))
        # closed, the bar lies along the line across the road; raised, it points up
        gates.append(obj(f"{hid}_gate{k}", f"Gate{k}", vadd(at, (0, 1.0, 0)), [0, p.yaw - side * 90, 90], children=[
            visual(f"{hid}_gate{k}_bar", "Bar", "box", [0.95, 0.95, 0.95], pos=(2.2, 0, 0), scale=(4.4, 0.15, 0.08)),
            visual(f"{hid}_gate{k}_band", "Band", "box", [0.9, 0.1, 0.1], pos=(2.2, 0, 0), scale=(0.7, 0.16, 0.09)),
        ]))
        gates.append(visual(f"{hid}_gatepost{k}", "GatePost", "box", [0.3, 0.3, 0.3], pos=vadd(at, (0, 0.5, 0)), scale=(0.2, 1.0, 0.2)))
    enabler = obj(f"{hid}_enabler", "HornZoneEnebler", vadd(approach_pose.pos, (0, 1.5, 0)), Quat.euler(0, approach_pose.yaw, 0),
                  components=[_trigger((4, 3, 1.5)), comp("HornZoneEnebler")])
    main = obj(f"{hid}_main", "HornZoneMain", vadd(mid_pose.pos, (0, 2.0, 0)), Quat.euler(0, mid_pose.yaw, 0),
               components=[_trigger((6, 4, length)), comp("HornZoneMainTrigger")])
    # the horn board where the zone begins
    board = obj(f"{hid}_board", "HornBoard", _at_side(approach_pose, 2.2), Quat.euler(0, approach_pose.yaw, 0), children=[
        visual(f"{hid}_board_post", "Post", "box", [0.35, 0.35, 0.35], pos=(0, 0.9, 0), scale=(0.08, 1.8, 0.08)),
        visual(f"{hid}_board_face", "Face", "box", [1.0, 0.8, 0.1], pos=(0, 1.9, 0), scale=(0.7, 0.7, 0.05), rot=[0, 0, 45]),
        visual(f"{hid}_board_mark", "Mark", "box", [0.1, 0.1, 0.1], pos=(0, 1.9, -0.03), scale=(0.3, 0.12, 0.02)),
    ])
    # at the origin, so that the gates and the approach volume below it stand where they were placed
    zone = obj(hid, "HornZone", components=[comp("HornZone", Gate1=ref(f"{hid}_gate1"), Gate2=ref(f"{hid}_gate2"))],
               children=gates[0::2] + [enabler])
    return [zone, main, board, road] + gates[1::2]


def _ai_train(n, item, crossing, h):
    """The AI line across the route at `crossing`, its train, and its start, crossed and stop points."""
    aid = f"aitrain{n}"
    yaw = crossing.yaw + (90.0 if item["from"] == "left" else -90.0)
    ahead = heading(yaw)
    train_len = (item["cars"] + 1) * (AI_CART_LENGTH + AI_CART_GAP)
    before = item["lead"] + train_len + 6.0
    start = Pose(vsub(crossing.pos, vscale(ahead, before)), yaw, 0.0, 0.0)
    segs = h.arc_pieces(start, 0.0, before + item["run"], "", 0.0, 0.0, None)
    pieces = [h.Piece(s, e, length, strength, -1) for s, e, length, strength in segs]
    for i, p in enumerate(pieces):
        p.id = f"{aid}_track{i + 1}"
        p.prev = pieces[i - 1] if i > 0 else None
        p.next = pieces[i + 1] if i + 1 < len(pieces) else None
    pieces[0].end_stop = pieces[-1].end_stop = True
    tracks = []
    for i, p in enumerate(pieces):
        t = h.track_piece(p, p.id, f"AI Track {n}-{i + 1}")
        # the AI line needs no collider of its own: its carts ride the guide, the player's cross on it
        t["components"] = [c for c in t["components"] if c["type"] != "MeshCollider"]
        tracks.append(t)

    def piece_at(d):
        for p in pieces:
            if d <= p.length:
                return p
            d -= p.length
        return pieces[-1]

    colour = item["colour"]
    dark = [c * 0.5 for c in colour]
    carts = []
    for k in range(item["cars"] + 1):
        d = before - item["lead"] - k * (AI_CART_LENGTH + AI_CART_GAP)
        at = vadd(start.pos, vscale(ahead, d))
        cid = f"{aid}_cart{k}"
        loco = k == 0
        parts = [
            visual(f"{cid}_body", "Body", "box", colour if loco else [0.55, 0.38, 0.22], pos=(0, 0.65, 0),
                   scale=(0.7, 0.9 if loco else 0.75, AI_CART_LENGTH)),
            visual(f"{cid}_frame", "Frame", "box", [0.12, 0.12, 0.12], pos=(0, 0.22, 0), scale=(0.72, 0.1, AI_CART_LENGTH * 1.01)),
            visual(f"{cid}_bogie0", "Bogie", "box", [0.1, 0.1, 0.1], pos=(0, 0.12, AI_CART_LENGTH * 0.33), scale=(0.45, 0.18, 0.55)),
            visual(f"{cid}_bogie1", "Bogie", "box", [0.1, 0.1, 0.1], pos=(0, 0.12, -AI_CART_LENGTH * 0.33), scale=(0.45, 0.18, 0.55)),
        ]
        if loco:
            parts += [
                visual(f"{cid}_hood", "Hood", "box", dark, pos=(0, 1.15, -0.3), scale=(0.6, 0.2, AI_CART_LENGTH * 0.6)),
                visual(f"{cid}_stripe", "Stripe", "box", [1.0, 0.8, 0.1], pos=(0, 0.5, 0), scale=(0.72, 0.1, AI_CART_LENGTH * 1.005)),
                visual(f"{cid}_lamp", "HeadLamp", "sphere", [1.0, 0.95, 0.7], pos=(0, 0.6, AI_CART_LENGTH / 2), scale=(0.14, 0.14, 0.05), unlit=True),
                obj(f"{cid}_engine", "AIEngineCollider", (0, 0.6, AI_CART_LENGTH / 2 - 0.2),
                    components=[_trigger((0.5, 0.5, 0.4)), comp("AIEngine")]),
            ]
        else:
            parts.append(visual(f"{cid}_load", "Load", "box", [0.35, 0.3, 0.28], pos=(0, 1.08, 0), scale=(0.6, 0.12, AI_CART_LENGTH * 0.9)))
        if k == item["cars"]:
            parts.append(obj(f"{cid}_end", "AITrainEndBoggie", (0, 0.3, -AI_CART_LENGTH / 2 + 0.2),
                             components=[_trigger((0.4, 0.4, 0.4)), comp("AITrainEndBoggie")]))
        carts.append(obj(cid, "AILocomotive" if loco else f"AIWagon{k}", at, Quat.euler(0, yaw, 0), tag="AITrain", components=[
            comp("Rigidbody", mass=AI_CART_MASS, drag=AI_CART_DRAG, angularDrag=0.05, useGravity=False),
            comp("BoxCollider", center=[0, 0.65, 0], size=[0.7, 0.9, AI_CART_LENGTH]),
            comp("TrackCart", isAITrain=True, _currentTrack=ref(piece_at(d).id)),
        ], children=parts))
    train = obj(aid, f"AITrain {item['name']}", components=[comp("AITrainController")], children=carts)

    sid = f"signal_{item['signal']}"
    start_pose = h.point_at_route(item["distance"] - item["start"])
    points = [
        # the player's locomotive entering it starts the AI train and turns the signal red
        obj(f"{aid}_start", "AIStartPoint", vadd(start_pose.pos, (0, 1.5, 0)), Quat.euler(0, start_pose.yaw, 0), components=[
            _trigger((4, 3, 1.5)), comp("AITrigger", AITrain=ref(aid), TriggerType=0, SignalObj=ref(sid))]),
        # the last bogie clear of the route: green again
        obj(f"{aid}_crossed", "AICrossedPoint", vadd(vadd(crossing.pos, vscale(ahead, 4.5)), (0, 0.3, 0)), Quat.euler(0, yaw, 0),
            components=[_trigger((1.2, 1.0, 0.6)), comp("AITrigger", AITrain=ref(aid), TriggerType=2, SignalObj=ref(sid))]),
        # far enough on for the whole train to clear the crossing
        obj(f"{aid}_stop", "AIStopPoint", vadd(vadd(crossing.pos, vscale(ahead, item["run"] - 12.0)), (0, 0.6, 0)), Quat.euler(0, yaw, 0),
            components=[_trigger((1.2, 1.2, 0.6)), comp("AITrigger", AITrain=ref(aid), TriggerType=1, SignalObj=ref(sid))]),
    ]
    buffers = []
    for bid, pose, back in ((f"{aid}_buffer0", pieces[0].start, -1.2), (f"{aid}_buffer1", pieces[-1].end, 1.2)):
        buffers.append(obj(bid, "BufferStop", vadd(pose.pos, vscale(heading(yaw), back)), Quat.euler(0, yaw, 0), children=[
            visual(f"{bid}_beam", "Beam", "box", [0.85, 0.1, 0.1], pos=(0, 0.55, 0), scale=(1.2, 0.3, 0.3)),
            visual(f"{bid}_base", "Base", "box", [0.3, 0.3, 0.3], pos=(0, 0.2, 0), scale=(1.0, 0.4, 0.6)),
        ]))
    line = obj(f"{aid}_line", f"AI Line {item['name']}", children=tracks + buffers)
    return [line, train], points


def _parking_spot(i, station_obj, route, station_length):
    """One marking per selectable train at the stopping spot, in the train's colour; only the driven
    train's shows."""
    sid = f"station{i + 1}"
    shapes = []
    for k, t in enumerate(route.trains):
        shapes.append(obj(f"{sid}_mark{k + 1}", f"Marking{k + 1}", children=[
            visual(f"{sid}_mark{k + 1}_bar", "Bar", "box", t["colour"], pos=(0, 0, 0), scale=(1.3, 0.02, 0.3)),
            visual(f"{sid}_mark{k + 1}_post", "Board", "box", t["colour"], pos=(1.1, 0.7, 0), scale=(0.05, 0.5, 0.5)),
        ]))
    station_obj["children"].append(obj(f"{sid}_parking", "ParkingSpot", (0, 0.045, station_length / 2 - 4.6), components=[
        comp("ParkingSpot", ShapesParent=ref(f"{sid}_shapes"))], children=[obj(f"{sid}_shapes", "Shapes", children=shapes)]))


def build(route, h, lines, roots):
    """Adds the line-side items to the `lines` list (objects beside the numbered route) and the AI lines
    and trains to `roots`."""
    items = getattr(route, "lineside", [])
    counts = {}
    for item in items:
        kind = item["kind"]
        counts[kind] = counts.get(kind, 0) + 1
        n = counts[kind]
        p = h.point_at_route(item["distance"])
        if kind == "signal":
            lines.extend(_signal(item, p))
        elif kind == "speedzone":
            lines.extend(_speed_zone(n, item, p))
        elif kind == "hornzone":
            approach = h.point_at_route(item["distance"] - item["approach"])
            mid = h.point_at_route(item["distance"] - item["approach"] / 2 + 2.0)
            lines.extend(_horn_zone(n, item, p, approach, mid, item["approach"] + 4.0))
        elif kind == "aitrain":
            objects, points = _ai_train(n, item, p, h)
            roots.extend(objects)
            lines.extend(points)
    for i, s in enumerate(route.stations):
        station = next(o for o in lines if o["id"] == f"station{i + 1}")
        _parking_spot(i, station, route, s["length"])


def crash_panel(roots):
    """The crash panel's countdown gauge and respawn button, on the panel the display builds."""
    hud = next(o for o in roots if o["id"] == "hud")
    panel = next(o for o in hud["children"] if o["id"] == "lifepanel")
    panel["components"].append(comp("LifePopUp", FillCircle=ref("life_gauge")))
    panel["children"] += [
        ui("life_ring", "GaugeRing", rt((0.5, 0.5), (0, -70), (170, 170)), image((0.1, 0.1, 0.1), "circle", 0.8, raycast=False)),
        ui("life_gauge", "FillCircle", rt((0.5, 0.5), (0, -70), (150, 150)),
           comp("Image", color=[1.0, 0.75, 0.1, 1.0], sprite="circle", fillMethod=3, fillAmount=0.0, raycastTarget=False)),
        ui("life_respawn", "RespawnButton", rt((0.5, 0.5), (0, -220), (360, 90)), image((0.15, 0.6, 0.3), "rounded"),
           comp("Button", onClick=[call("lifepanel", "LifePopUp", "Respawn")]),
           children=[ui("life_respawn_label", "Label", rt(stretch=True), label("CONTINUE (WATCH AD)", 26))]),
    ]


def body_collisions(cart):
    """Every body of a player train reports what it strikes."""
    cart["components"].append(comp("BodyCollisions"))

