"""People and doors of a level: the figure prefab, the doors and passengers of every car, and the
station figures with the line-side switches that bring them into view.

The figure is a small body of built-in meshes (legs, torso, arms, head, hair) whose parts hang from
pivots at the hips and shoulders, so an animator can swing them. Its controller takes the integer
"CurAnim" and the trigger "Transit": 1 with "Transit" walks, 0 with "Transit" stands; standing
figures also take 2 (waving) and 3 (looking at a phone) at once, without the trigger.

Cars keep their doors on the right (+X), the side every platform of the level builder is on; each
door has a passenger waiting beside it on the platform, in the car's own frame, so the passenger
stands beside its door wherever the train stops.
"""

from .objects import comp, obj, ref, visual
from .pose import Quat

FIGURE_PREFAB = "Figure"

# Platform top above the rail, as the level builder's platforms are built.
PLATFORM_TOP = 0.5
SKINS = [[0.96, 0.80, 0.66], [0.78, 0.57, 0.42], [0.55, 0.37, 0.25], [0.90, 0.72, 0.58], [0.40, 0.27, 0.18]]
SHIRTS = [[0.85, 0.20, 0.18], [0.20, 0.45, 0.80], [0.95, 0.78, 0.20], [0.25, 0.62, 0.35], [0.60, 0.30, 0.65],
          [0.92, 0.92, 0.90], [0.95, 0.50, 0.15]]
TROUSERS = [[0.15, 0.17, 0.30], [0.25, 0.25, 0.27], [0.40, 0.30, 0.20], [0.10, 0.10, 0.11], [0.55, 0.55, 0.60]]
HAIR = [[0.10, 0.08, 0.06], [0.45, 0.30, 0.12], [0.85, 0.70, 0.35], [0.55, 0.55, 0.55], [0.30, 0.12, 0.05]]
# The prefab is a tall adult; a door of the level's cars is 0.38 high.
SIZES = [round(0.74 * k, 3) for k in (0.88, 1.0, 0.94, 1.08, 0.82, 1.04, 1.12)]

# ---------------------------------------------------------------- the figure


def _rot(target, to, duration, frm=None, ease="easeInOutSine"):
    r = {"to": to}
    if frm is not None:
        r["from"] = frm
    return {"target": target, "rotation": r, "duration": duration, "easing": ease}


def _stride(sign, step=0.32):
    """Half a walk cycle: legs and arms swing from one side to the other."""
    leg, arm = 28 * sign, 22 * sign
    return [
        _rot("LegL", [leg, 0, 0], step, [-leg, 0, 0]),
        _rot("LegR", [-leg, 0, 0], step, [leg, 0, 0]),
        _rot("ArmL", [-arm, 0, -4], step, [arm, 0, -4]),
        _rot("ArmR", [arm, 0, 4], step, [-arm, 0, 4]),
        _rot("Head", [0, 0, 0], step),
    ]


def _stand_pose(duration=0.25):
    return [_rot(p, [0, 0, 0], duration) for p in ("LegL", "LegR", "ArmL", "ArmR", "Head")]


WALK = {"to": "WalkA", "trigger": "Transit", "conditions": [{"parameter": "CurAnim", "equals": 1}], "blend": 0.15}
STAND = {"to": "Stand", "trigger": "Transit", "conditions": [{"parameter": "CurAnim", "equals": 0}], "blend": 0.2}
STAND_NOW = {"to": "Stand", "conditions": [{"parameter": "CurAnim", "equals": 0}], "blend": 0.3}


def figure_controller():
    return {
        "integers": {"CurAnim": 0},
        "triggers": ["Transit"],
        "entry": "Stand",
        "states": [
            {"name": "Stand", "clips": _stand_pose(), "transitions": [
                WALK,
                {"to": "WaveA", "conditions": [{"parameter": "CurAnim", "equals": 2}], "blend": 0.3},
                {"to": "Phone", "conditions": [{"parameter": "CurAnim", "equals": 3}], "blend": 0.3},
                # a "Transit" that finds the figure already standing is used up here
                {"to": "Stand", "trigger": "Transit"},
            ]},
            {"name": "WalkA", "clips": _stride(1), "transitions": [STAND, {"to": "WalkB", "atEnd": True}]},
            {"name": "WalkB", "clips": _stride(-1), "transitions": [STAND, {"to": "WalkA", "atEnd": True}]},
            {"name": "WaveA", "clips": [_rot("ArmR", [0, 0, 165], 0.45, [0, 0, 135]), _rot("Head", [0, 0, -6], 0.45)],
             "transitions": [WALK, STAND_NOW, {"to": "WaveB", "atEnd": True}]},
            {"name": "WaveB", "clips": [_rot("ArmR", [0, 0, 135], 0.45, [0, 0, 165])],
             "transitions": [WALK, STAND_NOW, {"to": "WaveA", "atEnd": True}]},
            {"name": "Phone", "clips": [_rot("ArmR", [-125, 0, 18], 0.4), _rot("Head", [18, 0, 0], 0.4)],
             "transitions": [WALK, STAND_NOW]},
        ],
    }


def figure_prefab():
    """The figure's prefab file: root at the feet, facing +Z, about 0.46 units tall."""
    skin, shirt, trousers, hair = SKINS[0], SHIRTS[0], TROUSERS[0], HAIR[0]

    def limb(pid, name, pivot, colour, length, width, hand=None):
        parts = [visual(f"{pid}_part", "Limb", "box", colour, pos=(0, -length / 2, 0), scale=(width, length, width * 1.1))]
        if hand:
            parts.append(visual(f"{pid}_hand", "Hand", "sphere", hand, pos=(0, -length - 0.012, 0), scale=(0.04, 0.04, 0.04)))
        return obj(pid, name, pivot, children=parts)

    children = [
        limb("legl", "LegL", (-0.035, 0.2, 0), trousers, 0.2, 0.055),
        limb("legr", "LegR", (0.035, 0.2, 0), trousers, 0.2, 0.055),
        visual("hips", "Hips", "box", trousers, pos=(0, 0.205, 0), scale=(0.13, 0.05, 0.075)),
        visual("torso", "Torso", "box", shirt, pos=(0, 0.3, 0), scale=(0.14, 0.16, 0.08)),
        limb("arml", "ArmL", (-0.088, 0.37, 0), shirt, 0.15, 0.04, hand=skin),
        limb("armr", "ArmR", (0.088, 0.37, 0), shirt, 0.15, 0.04, hand=skin),
        obj("head", "Head", (0, 0.385, 0), children=[
            visual("neck", "Neck", "cylinder", skin, pos=(0, 0.01, 0), scale=(0.035, 0.02, 0.035)),
            visual("face", "Face", "sphere", skin, pos=(0, 0.055, 0), scale=(0.075, 0.085, 0.08)),
            visual("hair", "Hair", "sphere", hair, pos=(0, 0.075, -0.006), scale=(0.08, 0.06, 0.084)),
        ]),
    ]
    root = obj("figure", "Figure", components=[comp("Animator", controller=figure_controller())], children=children)
    return {"comment": "The walking and standing figure of the levels: generated by tools/figure_prefab.py; do not edit by hand.",
            "root": root}


def figure(fid, name, n, pos=(0, 0, 0), rot=None, components=()):
    """An instance of the figure, dressed and sized by the number `n` (the same n, the same person)."""
    shirt, trousers = SHIRTS[n % len(SHIRTS)], TROUSERS[(n * 3 + 1) % len(TROUSERS)]
    skin, hair = SKINS[(n * 2 + 1) % len(SKINS)], HAIR[(n * 3 + 2) % len(HAIR)]
    size = SIZES[n % len(SIZES)]

    def colour(c):
        return {"components": {"MeshRenderer": {"fields": {"color": list(c) + [1.0]}}}}

    overrides = {"torso": colour(shirt), "arml_part": colour(shirt), "armr_part": colour(shirt),
                 "legl_part": colour(trousers), "legr_part": colour(trousers), "hips": colour(trousers),
                 "face": colour(skin), "neck": colour(skin), "arml_hand": colour(skin), "armr_hand": colour(skin),
                 "hair": colour(hair)}
    o = obj(fid, name, pos, rot, scale=(size, size, size))
    inst = {"prefab": FIGURE_PREFAB, "id": o["id"], "name": o["name"], "transform": o["transform"], "overrides": overrides}
    if components:
        inst["components"] = list(components)
    return inst


# ---------------------------------------------------------------- doors and passengers

DOOR_SLIDE = 0.36


def _door(did, name, z, slide):
    """A sliding door on the car's right side; `slide` is where the panel goes along the car when open.
    A call that finds the door already so is used up, so it cannot act later."""
    closed, opened = [0.326, 0.69, 0], [0.326, 0.69, slide]
    controller = {
        "triggers": ["Open", "Close"],
        "entry": "Closed",
        "states": [
            {"name": "Closed", "clips": [{"target": "Panel", "position": {"to": closed}, "duration": 0.6, "easing": "easeInOutQuad"}],
             "transitions": [{"to": "Opened", "trigger": "Open"}, {"to": "Closed", "trigger": "Close"}]},
            {"name": "Opened", "clips": [{"target": "Panel", "position": {"to": opened}, "duration": 0.6, "easing": "easeInOutQuad"}],
             "transitions": [{"to": "Closed", "trigger": "Close"}, {"to": "Opened", "trigger": "Open"}]},
        ],
    }
    return obj(did, name, (0, 0, z), components=[
        comp("Animator", controller=controller),
        comp("Door", Anim=ref(did)),
    ], children=[
        visual(f"{did}_way", "Doorway", "box", [0.06, 0.06, 0.07], pos=(0.314, 0.69, 0), scale=(0.01, 0.38, 0.36)),
        obj(f"{did}_panel", "Panel", closed, children=[
            visual(f"{did}_leaf", "Leaf", "box", [0.30, 0.33, 0.36], scale=(0.012, 0.38, 0.36)),
            visual(f"{did}_window", "Window", "box", [0.55, 0.7, 0.8], pos=(0.008, 0.09, 0), scale=(0.004, 0.1, 0.2)),
        ]),
    ])


def car_parts(cid, car_number, cart_length, seed):
    """Doors and passengers of one car, in the car's frame: two doors on the platform side, a passenger
    waiting on the platform by each."""
    out = []
    for j, sign in enumerate((1, -1)):
        z = sign * cart_length * 0.25
        did, pid = f"{cid}_door{j + 1}", f"{cid}_passenger{j + 1}"
        out.append(_door(did, f"Door{j + 1}", z, sign * DOOR_SLIDE))
        n = seed + j
        # where the passenger waits: a little back from the edge, off to one side of the door
        wait = (1.25 + (n * 7 % 5) * 0.09, PLATFORM_TOP, z + sign * (0.35 + (n % 3) * 0.15))
        out.append(obj(f"{pid}_in", f"Passenger{j + 1}In", children=[
            obj(f"{pid}_in0", "Waypoint", wait),
            obj(f"{pid}_in1", "Waypoint", (0.75, PLATFORM_TOP, z + sign * 0.12)),
            obj(f"{pid}_in2", "Waypoint", (0.5, PLATFORM_TOP, z)),
            obj(f"{pid}_in3", "Waypoint", (0.12, PLATFORM_TOP, z)),
        ]))
        out.append(obj(f"{pid}_out", f"Passenger{j + 1}Out", children=[
            obj(f"{pid}_out0", "Waypoint", (0.1, PLATFORM_TOP, z)),
            obj(f"{pid}_out1", "Waypoint", (0.7, PLATFORM_TOP, z)),
            obj(f"{pid}_out2", "Waypoint", (1.4, PLATFORM_TOP, z + sign * 0.5)),
            obj(f"{pid}_out3", "Waypoint", (2.1, PLATFORM_TOP, z + sign * 1.6)),
        ]))
        out.append(obj(pid, f"Passenger{j + 1}", wait, [0, 270, 0], components=[
            comp("Passenger", PathGroup=ref(f"{pid}_in"), outPathGroup=ref(f"{pid}_out"), Child=ref(f"{pid}_figure"),
                 StepInDelay=round(0.6 + 0.35 * ((n * 3) % 4), 2), StepoutDelay=round(1.0 + 0.3 * (n % 3), 2)),
        ], children=[figure(f"{pid}_figure", "Figure", n)]))
    return out


# ---------------------------------------------------------------- station figures

CIVILIAN_POSES = [0, 2, 3, 0, 2]


def station_figures(sid, length, n0, active):
    """The people standing about on one platform (in the platform's frame), in a group the line-side
    switches show and hide."""
    people = []
    count = 4 if length >= 30 else 3
    for i in range(count):
        n = n0 + i
        z = (i - (count - 1) / 2) * (length * 0.6 / count) + (n % 3) * 0.3
        x = 1.85 + (n * 5 % 4) * 0.12
        yaw = [270, 250, 300, 180, 0][n % 5]
        people.append(figure(f"{sid}_civilian{i + 1}", "Civilian", n, (x, PLATFORM_TOP, z), [0, yaw, 0],
                             components=[comp("Civilian", initAnim=CIVILIAN_POSES[n % len(CIVILIAN_POSES)])]))
    return obj(f"{sid}_figures", "StationFigures", active=active, children=people)


def figure_switch(oid, name, pose, group_id, on):
    """A line-side volume whose CharEnabler shows (and announces) or hides a platform's figures."""
    return obj(oid, name, (pose.pos[0], pose.pos[1] + 3.0, pose.pos[2]), Quat.euler(0, pose.yaw, 0), components=[
        comp("BoxCollider", isTrigger=True, size=[8, 6, 2]),
        comp("CharEnabler", CharSet=ref(group_id), enabler=on),
    ])


def figure_switches(route, point_at):
    """Per platform: a switch that shows its figures as the train approaches (the start platform's are
    shown from the start) and, where the train leaves again, one that hides them behind it."""
    out = [figure_switch("figures_off_start", "StationFiguresOff", point_at(route, route.start_offset + 40.0),
                         "startstation_figures", False)]
    for i, st in enumerate(route.stations):
        sid = f"station{i + 1}"
        out.append(figure_switch(f"figures_on_{sid}", "StationFiguresOn", point_at(route, st["distance"] - st["length"] - 25.0),
                                 f"{sid}_figures", True))
        if i + 1 < len(route.stations):
            out.append(figure_switch(f"figures_off_{sid}", "StationFiguresOff", point_at(route, st["distance"] + 30.0),
                                     f"{sid}_figures", False))
    return out
