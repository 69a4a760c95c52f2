"""The player's fleet: twenty trains (steam, diesel, electric, commuter sets and high-speed sets) with
their liveries, driving figures, prices and data sheets, and the models of their locomotives and cars.

How a train drives is scene data: every piece pushes each cart with force 600 (scaled by the throttle),
so a train's full-throttle speed is where that push meets its carts' drag, 600 / (mass x drag) units a
second (16.5 times that on the speedometer). Light, slippery sets run faster and pick up speed
sooner; heavy engines are slower. The number of cars changes length and weight on the curves, not the
top speed, since every cart is driven.

Models are built from the engine's meshes ("box", "cylinder", "sphere") and the game's own
("bevelbox", a box with chamfered long edges, and "trainnose", a streamlined front), all in a cart's
frame: origin at rail level in the middle of the cart, +Z forward, the platform side (+X) on the right.
Wheels hang from pivots that carry `WheelSpin`, so they turn with the cart's speed.
"""

from . import passengers
from .objects import comp, obj, visual
from .scenery import headlight

CART_LENGTH = 2.2
CART_GAP = 0.35
CART_WIDTH = 0.62
DRIVE_FORCE = 600.0
DISPLAY_FACTOR = 16.5
PREFAB = "PlayerTrains"

GLASS = [0.12, 0.16, 0.22]
LIT_GLASS = [0.95, 0.86, 0.55]
STEEL = [0.55, 0.56, 0.6]
DARK = [0.1, 0.1, 0.11]
BOGIE = [0.17, 0.17, 0.18]
WHEEL = [0.3, 0.3, 0.32]
LAMP = [1.0, 0.95, 0.72]
TAIL = [0.95, 0.1, 0.08]
BUFFER_BEAM = [0.7, 0.1, 0.08]

# name, traction, cars, mass per cart, drag, price, livery (body, band, roof), horn
FLEET = [
    ("Express", "diesel", 2, 330.0, 0.30, 0, ((0.80, 0.12, 0.10), (0.95, 0.85, 0.2), (0.3, 0.06, 0.05)), 0),
    ("Commuter", "commuter", 3, 325.0, 0.30, 500, ((0.10, 0.35, 0.80), (0.95, 0.95, 0.95), (0.75, 0.77, 0.8)), 1),
    ("Old Faithful", "steam", 2, 345.0, 0.28, 1500, ((0.12, 0.32, 0.18), (0.8, 0.62, 0.2), (0.08, 0.08, 0.08)), 2),
    ("Valley Shuttle", "commuter", 2, 310.0, 0.30, 2500, ((0.2, 0.55, 0.3), (0.95, 0.8, 0.15), (0.8, 0.8, 0.78)), 3),
    ("Harbour Pilot", "diesel", 2, 320.0, 0.29, 3500, ((0.95, 0.5, 0.1), (0.15, 0.15, 0.18), (0.25, 0.25, 0.27)), 4),
    ("Iron Duke", "steam", 3, 330.0, 0.28, 5000, ((0.05, 0.2, 0.12), (0.85, 0.1, 0.1), (0.06, 0.06, 0.06)), 5),
    ("Coastal Sprinter", "diesel", 3, 300.0, 0.29, 6500, ((0.1, 0.6, 0.65), (0.98, 0.98, 0.95), (0.15, 0.3, 0.35)), 6),
    ("Mountain Climber", "electric", 3, 310.0, 0.28, 8000, ((0.55, 0.1, 0.12), (0.9, 0.9, 0.88), (0.4, 0.4, 0.42)), 7),
    ("Night Mail", "steam", 4, 305.0, 0.28, 10000, ((0.08, 0.1, 0.25), (0.85, 0.7, 0.3), (0.05, 0.05, 0.07)), 8),
    ("Steel Bison", "diesel", 4, 300.0, 0.28, 12000, ((0.4, 0.42, 0.45), (0.98, 0.78, 0.1), (0.2, 0.2, 0.22)), 9),
    ("Northern Star", "electric", 4, 295.0, 0.275, 14500, ((0.08, 0.15, 0.4), (0.95, 0.95, 0.98), (0.5, 0.52, 0.56)), 10),
    ("Blue Pullman", "diesel", 4, 290.0, 0.275, 17000, ((0.35, 0.45, 0.62), (0.95, 0.95, 0.92), (0.22, 0.24, 0.3)), 11),
    ("Highland Flyer", "steam", 4, 290.0, 0.27, 20000, ((0.45, 0.08, 0.1), (0.9, 0.75, 0.35), (0.07, 0.05, 0.05)), 12),
    ("City Link", "commuter", 4, 280.0, 0.27, 23000, ((0.94, 0.94, 0.92), (0.1, 0.6, 0.3), (0.6, 0.62, 0.64)), 13),
    ("Red Kestrel", "electric", 4, 280.0, 0.265, 26000, ((0.85, 0.1, 0.12), (0.15, 0.15, 0.16), (0.35, 0.35, 0.37)), 14),
    ("Silver Arrow", "highspeed", 4, 275.0, 0.26, 30000, ((0.78, 0.8, 0.84), (0.1, 0.3, 0.75), (0.6, 0.62, 0.66)), 15),
    ("Midnight Limited", "electric", 4, 270.0, 0.26, 34000, ((0.07, 0.07, 0.09), (0.85, 0.68, 0.25), (0.2, 0.2, 0.22)), 16),
    ("Amber Comet", "highspeed", 4, 265.0, 0.255, 38000, ((0.98, 0.62, 0.12), (0.98, 0.98, 0.98), (0.35, 0.35, 0.38)), 17),
    ("Golden Falcon", "highspeed", 4, 260.0, 0.25, 43000, ((0.96, 0.96, 0.94), (0.85, 0.65, 0.15), (0.55, 0.55, 0.58)), 18),
    ("Korvane Crown", "highspeed", 4, 250.0, 0.245, 50000, ((0.32, 0.12, 0.45), (0.9, 0.75, 0.3), (0.2, 0.1, 0.25)), 19),
]
TRACTIONS = ("steam", "diesel", "electric", "commuter", "highspeed")
ENGINE_CLIPS = {"steam": "engine_steam", "diesel": "engine_diesel", "electric": "engine_electric",
                "commuter": "engine_electric", "highspeed": "engine_electric"}

# name, seats, weight (t), price, colour, style. Car 2 is never sold.
COACHES = [
    ("Standard Coach", 64, 34, 0, (0.82, 0.84, 0.8), "standard"),
    ("Dining Car", 32, 46, 0, (0.55, 0.12, 0.14), "dining"),
    ("Sleeper", 30, 52, 1200, (0.14, 0.2, 0.42), "sleeper"),
    ("Observation Car", 48, 40, 2400, (0.2, 0.5, 0.55), "observation"),
    ("Royal Saloon", 18, 55, 5000, (0.38, 0.16, 0.45), "saloon"),
]


def top_speed(mass, drag):
    """Full-throttle speed on the speedometer: where the push meets the drag."""
    return DRIVE_FORCE / (mass * drag) * DISPLAY_FACTOR


def fleet():
    """The twenty trains as dicts, in the order of "SelectedTrain" (1-based)."""
    out = []
    for n, (name, kind, cars, mass, drag, price, livery, horn) in enumerate(FLEET, 1):
        speed = top_speed(mass, drag)
        # every cart is driven: the set's power is the push of all its carts at full speed
        power = DRIVE_FORCE * (cars + 1) * speed / DISPLAY_FACTOR * 0.3
        out.append({"number": n, "name": name, "kind": kind, "cars": cars, "mass": mass, "drag": drag,
                    "price": price, "body": list(livery[0]), "band": list(livery[1]), "roof": list(livery[2]),
                    "horn": f"horn_{horn + 1}", "engine": ENGINE_CLIPS[kind],
                    "top_speed": int(round(speed)), "power": int(round(power, -1))})
    return out


# ---------------------------------------------------------------- parts


def _cyl_z(oid, name, colour, pos, diameter, length, unlit=False):
    """A cylinder lying along the cart (the built-in one stands on Y, two units tall)."""
    d = diameter if isinstance(diameter, (tuple, list)) else (diameter, diameter)
    return visual(oid, name, "cylinder", colour, pos=pos, scale=(d[0], length / 2, d[1]), rot=[90, 0, 0], unlit=unlit)


def _wheel(oid, pos, radius, colour=WHEEL):
    """A wheel on a pivot that turns it; the crank bar across its face shows the turning."""
    side = 1 if pos[0] > 0 else -1
    return obj(oid, "Wheel", pos, components=[comp("WheelSpin", wheelRadius=radius)], children=[
        visual(f"{oid}_tyre", "Tyre", "cylinder", colour, scale=(radius * 2, 0.02, radius * 2), rot=[0, 0, 90]),
        visual(f"{oid}_crank", "Crank", "box", STEEL, pos=(side * 0.025, 0, 0), scale=(0.01, radius * 1.6, radius * 0.3)),
    ])


def _bogie(oid, z, wheel_radius=0.1):
    parts = [visual(f"{oid}_frame", "Frame", "box", BOGIE, pos=(0, 0.17, 0), scale=(0.5, 0.1, 0.62))]
    k = 0
    for wz in (-0.19, 0.19):
        for x in (-0.19, 0.19):
            parts.append(_wheel(f"{oid}_wheel{k}", (x, wheel_radius, wz), wheel_radius))
            k += 1
    return obj(oid, "Bogie", (0, 0, z), children=parts)


def _buffers(cid, length, front=True, back=True):
    out = []
    for end, sign in (("front", 1), ("back", -1)):
        if (end == "front" and not front) or (end == "back" and not back):
            continue
        z = sign * (length / 2 + 0.05)
        for j, x in enumerate((-0.2, 0.2)):
            out.append(_cyl_z(f"{cid}_buffer_{end}{j}", "Buffer", STEEL, (x, 0.3, z), 0.08, 0.1))
        out.append(visual(f"{cid}_coupler_{end}", "Coupler", "box", DARK, pos=(0, 0.28, z), scale=(0.06, 0.05, 0.12)))
    return out


def _lamps(cid, z, colour, name, y=0.38, x=0.2):
    return [visual(f"{cid}_{name.lower()}{j}", name, "sphere", colour, pos=(s * x, y, z), scale=(0.08, 0.08, 0.03), unlit=True)
            for j, s in enumerate((-1, 1))]


def _side_windows(cid, length, zs, y=0.74, height=0.17, width=0.26, lit=False):
    out = []
    for j, z in enumerate(zs):
        for side, x in (("l", -0.312), ("r", 0.312)):
            out.append(visual(f"{cid}_win{side}{j}", "Window", "box", LIT_GLASS if lit else GLASS, pos=(x, y, z),
                              scale=(0.012, height, width), unlit=lit))
    return out


def _pantograph(cid, z, up=True):
    lift = 22 if up else 8
    return obj(f"{cid}_panto", "Pantograph", (0, 0.99, z), children=[
        visual(f"{cid}_panto_base", "Base", "box", DARK, pos=(0, 0.02, 0), scale=(0.34, 0.04, 0.3)),
        visual(f"{cid}_panto_lower", "LowerArm", "box", STEEL, pos=(0, 0.1, -0.08), scale=(0.03, 0.02, 0.34), rot=[-lift, 0, 0]),
        visual(f"{cid}_panto_upper", "UpperArm", "box", STEEL, pos=(0, 0.2, 0.02), scale=(0.03, 0.02, 0.32), rot=[lift, 0, 0]),
        visual(f"{cid}_panto_head", "Collector", "box", DARK, pos=(0, 0.27, 0.12), scale=(0.46, 0.02, 0.05)),
        visual(f"{cid}_insul0", "Insulator", "cylinder", [0.85, 0.55, 0.3], pos=(0.12, 0.05, 0.1), scale=(0.04, 0.03, 0.04)),
        visual(f"{cid}_insul1", "Insulator", "cylinder", [0.85, 0.55, 0.3], pos=(-0.12, 0.05, -0.1), scale=(0.04, 0.03, 0.04)),
    ])


def _shell(cid, length, body, band, roof, bevel_mesh="bevelbox", z=0.0):
    """Body, livery band, underframe and arched roof of a carriage-shaped cart."""
    return [
        visual(f"{cid}_body", "Body", bevel_mesh, body, pos=(0, 0.58, z), scale=(CART_WIDTH, 0.66, length)),
        visual(f"{cid}_band", "Band", "box", band, pos=(0, 0.47, z), scale=(CART_WIDTH + 0.012, 0.07, length * 0.995)),
        visual(f"{cid}_roof", "Roof", "cylinder", roof, pos=(0, 0.9, z), scale=(CART_WIDTH * 0.94, length * 0.495, 0.16),
               rot=[90, 0, 0]),
        visual(f"{cid}_underframe", "Underframe", "box", DARK, pos=(0, 0.23, z), scale=(0.54, 0.08, length * 0.94)),
    ]


# ---------------------------------------------------------------- locomotives


def _diesel(cid, t):
    L = CART_LENGTH
    parts = _shell(cid, L, t["body"], t["band"], t["roof"])
    parts += [
        visual(f"{cid}_windscreen", "Windscreen", "box", GLASS, pos=(0, 0.76, L / 2 + 0.003), scale=(0.5, 0.2, 0.012)),
        visual(f"{cid}_nosepanel", "WarningPanel", "box", [0.98, 0.82, 0.1], pos=(0, 0.52, L / 2 + 0.004),
               scale=(0.56, 0.2, 0.012)),
        visual(f"{cid}_exhaust", "Exhaust", "cylinder", DARK, pos=(0, 1.0, -0.15), scale=(0.08, 0.06, 0.08)),
        visual(f"{cid}_fan", "Fan", "cylinder", [0.25, 0.25, 0.27], pos=(0, 0.985, -0.55), scale=(0.3, 0.02, 0.3)),
        visual(f"{cid}_horn", "Horn", "cylinder", STEEL, pos=(0.12, 1.0, L / 2 - 0.25), scale=(0.04, 0.05, 0.04)),
    ]
    for j in range(5):  # engine-room louvres on both sides
        for side, x in (("l", -0.312), ("r", 0.312)):
            parts.append(visual(f"{cid}_louvre{side}{j}", "Louvre", "box", [c * 0.55 for c in t["body"]],
                                pos=(x, 0.68, -0.75 + j * 0.22), scale=(0.012, 0.22, 0.12)))
    parts += _side_windows(cid, L, [L / 2 - 0.3], width=0.3)
    parts += [_bogie(f"{cid}_bogie0", L * 0.3), _bogie(f"{cid}_bogie1", -L * 0.3)]
    return parts


def _electric(cid, t, pantograph=True):
    L = CART_LENGTH
    parts = _shell(cid, L, t["body"], t["band"], t["roof"])
    parts += [
        visual(f"{cid}_windscreen", "Windscreen", "box", GLASS, pos=(0, 0.76, L / 2 + 0.003), scale=(0.54, 0.22, 0.012)),
        visual(f"{cid}_windscreen_back", "Windscreen", "box", GLASS, pos=(0, 0.76, -L / 2 - 0.003), scale=(0.54, 0.22, 0.012)),
        visual(f"{cid}_roofbox", "RoofEquipment", "box", STEEL, pos=(0, 0.99, 0), scale=(0.3, 0.06, 0.5)),
    ]
    if pantograph:
        parts.append(_pantograph(cid, -L * 0.28))
    parts += _side_windows(cid, L, [L / 2 - 0.3, -L / 2 + 0.3], width=0.3)
    for j in range(3):
        for side, x in (("l", -0.312), ("r", 0.312)):
            parts.append(visual(f"{cid}_grille{side}{j}", "Grille", "box", [c * 0.5 for c in t["body"]],
                                pos=(x, 0.72, -0.3 + j * 0.3), scale=(0.012, 0.18, 0.2)))
    parts += [_bogie(f"{cid}_bogie0", L * 0.3), _bogie(f"{cid}_bogie1", -L * 0.3)]
    return parts


def _commuter(cid, t):
    """The driving car of a multiple unit: a coach with a cab and a pantograph."""
    L = CART_LENGTH
    parts = _shell(cid, L, t["body"], t["band"], t["roof"])
    parts += [
        visual(f"{cid}_windscreen", "Windscreen", "box", GLASS, pos=(0, 0.75, L / 2 + 0.003), scale=(0.5, 0.24, 0.012)),
        visual(f"{cid}_nosepanel", "WarningPanel", "box", [0.98, 0.85, 0.1], pos=(0, 0.5, L / 2 + 0.004),
               scale=(0.58, 0.16, 0.012)),
        _pantograph(cid, 0.0),
    ]
    parts += _side_windows(cid, L, [-0.92, -0.16, 0.16, 0.7])
    parts += [_bogie(f"{cid}_bogie0", L * 0.32), _bogie(f"{cid}_bogie1", -L * 0.32)]
    return parts


def _highspeed(cid, t):
    """A power car: the body runs into a long streamlined nose."""
    L = CART_LENGTH
    body_len = L * 0.55
    nose_len = L - body_len
    bz = -L / 2 + body_len / 2
    nz = L / 2 - nose_len / 2
    parts = [
        visual(f"{cid}_body", "Body", "bevelbox", t["body"], pos=(0, 0.58, bz), scale=(CART_WIDTH, 0.66, body_len)),
        visual(f"{cid}_nose", "Nose", "trainnose", t["body"], pos=(0, 0.58, nz), scale=(CART_WIDTH, 0.66, nose_len)),
        visual(f"{cid}_band", "Band", "box", t["band"], pos=(0, 0.46, -0.1), scale=(CART_WIDTH + 0.012, 0.06, L * 0.8)),
        visual(f"{cid}_roof", "Roof", "cylinder", t["roof"], pos=(0, 0.9, bz), scale=(CART_WIDTH * 0.94, body_len * 0.495, 0.14),
               rot=[90, 0, 0]),
        visual(f"{cid}_underframe", "Underframe", "box", DARK, pos=(0, 0.23, 0), scale=(0.54, 0.08, L * 0.94)),
        visual(f"{cid}_skirt", "Skirt", "box", t["roof"], pos=(0, 0.28, nz + 0.1), scale=(0.6, 0.1, nose_len * 0.8)),
        # the windscreen leans back along the nose
        visual(f"{cid}_windscreen", "Windscreen", "box", GLASS, pos=(0, 0.8, nz - 0.05), scale=(0.44, 0.012, 0.42), rot=[-28, 0, 0]),
        _pantograph(cid, bz - 0.1),
    ]
    parts += _side_windows(cid, L, [bz + 0.3], width=0.24)
    parts += [_bogie(f"{cid}_bogie0", L * 0.3), _bogie(f"{cid}_bogie1", -L * 0.3)]
    return parts


def _steam(cid, t):
    """Boiler, smokebox and chimney ahead of the cab; three coupled driving wheels each side."""
    L = CART_LENGTH
    body, band, roof = t["body"], t["band"], t["roof"]
    parts = [
        visual(f"{cid}_footplate", "Footplate", "box", DARK, pos=(0, 0.3, 0), scale=(0.64, 0.05, L * 0.98)),
        visual(f"{cid}_valance", "Valance", "box", band, pos=(0, 0.28, 0), scale=(0.66, 0.025, L * 0.98)),
        _cyl_z(f"{cid}_boiler", "Boiler", body, (0, 0.6, 0.2), 0.5, L * 0.62),
        _cyl_z(f"{cid}_smokebox", "Smokebox", DARK, (0, 0.6, L / 2 - 0.16), 0.52, 0.3),
        _cyl_z(f"{cid}_door", "SmokeboxDoor", [0.2, 0.2, 0.22], (0, 0.6, L / 2 - 0.005), 0.4, 0.02),
        visual(f"{cid}_chimney", "Chimney", "cylinder", DARK, pos=(0, 0.95, L / 2 - 0.2), scale=(0.12, 0.11, 0.12)),
        visual(f"{cid}_chimneyrim", "ChimneyRim", "cylinder", DARK, pos=(0, 1.06, L / 2 - 0.2), scale=(0.16, 0.02, 0.16)),
        visual(f"{cid}_dome", "SteamDome", "sphere", band, pos=(0, 0.86, 0.1), scale=(0.18, 0.16, 0.22)),
        visual(f"{cid}_safety", "SafetyValve", "cylinder", band, pos=(0, 0.88, -0.2), scale=(0.06, 0.04, 0.06)),
        visual(f"{cid}_whistle", "Whistle", "cylinder", band, pos=(0.08, 0.95, -0.45), scale=(0.03, 0.05, 0.03)),
        visual(f"{cid}_bands0", "BoilerBand", "cylinder", band, pos=(0, 0.6, -0.1), scale=(0.505, 0.01, 0.505), rot=[90, 0, 0]),
        visual(f"{cid}_bands1", "BoilerBand", "cylinder", band, pos=(0, 0.6, 0.45), scale=(0.505, 0.01, 0.505), rot=[90, 0, 0]),
        # the cab at the back
        visual(f"{cid}_cab", "Cab", "bevelbox", body, pos=(0, 0.68, -L / 2 + 0.32), scale=(CART_WIDTH, 0.72, 0.6)),
        visual(f"{cid}_cabroof", "CabRoof", "cylinder", roof, pos=(0, 1.05, -L / 2 + 0.3), scale=(0.7, 0.34, 0.1),
               rot=[90, 0, 0]),
        visual(f"{cid}_cabband", "Band", "box", band, pos=(0, 0.5, -L / 2 + 0.32), scale=(CART_WIDTH + 0.012, 0.05, 0.6)),
        visual(f"{cid}_spectacle0", "CabWindow", "box", GLASS, pos=(-0.16, 0.86, -L / 2 + 0.63), scale=(0.13, 0.14, 0.012)),
        visual(f"{cid}_spectacle1", "CabWindow", "box", GLASS, pos=(0.16, 0.86, -L / 2 + 0.63), scale=(0.13, 0.14, 0.012)),
        visual(f"{cid}_bufferbeam", "BufferBeam", "box", BUFFER_BEAM, pos=(0, 0.3, L / 2 + 0.0), scale=(0.66, 0.12, 0.05)),
        visual(f"{cid}_cylinder0", "Cylinder", "cylinder", DARK, pos=(-0.3, 0.32, L / 2 - 0.35), scale=(0.14, 0.16, 0.14),
               rot=[90, 0, 0]),
        visual(f"{cid}_cylinder1", "Cylinder", "cylinder", DARK, pos=(0.3, 0.32, L / 2 - 0.35), scale=(0.14, 0.16, 0.14),
               rot=[90, 0, 0]),
        visual(f"{cid}_rodl", "CouplingRod", "box", STEEL, pos=(-0.33, 0.18, -0.05), scale=(0.012, 0.03, 1.0)),
        visual(f"{cid}_rodr", "CouplingRod", "box", STEEL, pos=(0.33, 0.18, -0.05), scale=(0.012, 0.03, 1.0)),
    ]
    parts += _side_windows(cid, L, [-L / 2 + 0.32], y=0.84, height=0.18, width=0.22)
    k = 0
    for wz in (0.45, -0.05, -0.55):  # the driving wheels
        for x in (-0.27, 0.27):
            parts.append(_wheel(f"{cid}_driver{k}", (x, 0.19, wz), 0.19, colour=[c * 0.8 for c in BUFFER_BEAM]))
            k += 1
    for x in (-0.22, 0.22):  # the leading pony wheels
        parts.append(_wheel(f"{cid}_pony{k}", (x, 0.1, L / 2 - 0.3), 0.1))
        k += 1
    return parts


BUILDERS = {"steam": _steam, "diesel": _diesel, "electric": _electric, "commuter": _commuter, "highspeed": _highspeed}


def loco_parts(cid, t):
    parts = BUILDERS[t["kind"]](cid, t)
    parts += _buffers(cid, CART_LENGTH, front=t["kind"] not in ("highspeed",))
    parts += _lamps(cid, CART_LENGTH / 2 + 0.012, LAMP, "HeadLamp", y=0.38 if t["kind"] != "steam" else 0.42)
    if t["kind"] == "steam":
        parts.append(visual(f"{cid}_toplamp", "HeadLamp", "sphere", LAMP, pos=(0, 0.85, CART_LENGTH / 2 - 0.01),
                            scale=(0.08, 0.08, 0.03), unlit=True))
    return parts


def coach_parts(cid, colour, band, roof, style="standard", length=CART_LENGTH, last=False, lit=False):
    """A passenger car: body with its windows between the doors' places, roof, bogies and buffers."""
    parts = _shell(cid, length, colour, band, roof)
    if style == "observation":
        parts.append(visual(f"{cid}_dome", "GlassDome", "cylinder", [0.45, 0.62, 0.72], pos=(0, 0.92, -0.1),
                            scale=(CART_WIDTH * 0.9, 0.45, 0.3), rot=[90, 0, 0]))
    zs = {"standard": [-0.92, -0.16, 0.16, 0.92], "dining": [-0.9, -0.3, 0.3, 0.9], "sleeper": [-0.95, -0.2, 0.95],
          "observation": [-0.92, -0.16, 0.16, 0.92], "saloon": [-0.9, 0.0, 0.9]}[style]
    parts += _side_windows(cid, length, zs, width=0.3 if style != "sleeper" else 0.18, lit=lit)
    if style == "dining":
        parts.append(visual(f"{cid}_kitchenvent", "Vent", "box", STEEL, pos=(0, 0.99, 0.7), scale=(0.16, 0.05, 0.2)))
    if style == "saloon":
        parts.append(visual(f"{cid}_crest", "Crest", "sphere", [0.9, 0.75, 0.3], pos=(-0.316, 0.6, 0.0), scale=(0.01, 0.12, 0.12)))
    for e, sign in (("front", 1), ("back", -1)):  # gangways
        parts.append(visual(f"{cid}_gangway_{e}", "Gangway", "box", DARK, pos=(0, 0.6, sign * (length / 2 + 0.04)),
                            scale=(0.32, 0.5, 0.08)))
    parts += [_bogie(f"{cid}_bogie0", length * 0.32), _bogie(f"{cid}_bogie1", -length * 0.32)]
    parts += _buffers(cid, length)
    if last:
        parts += _lamps(cid, -length / 2 - 0.012, TAIL, "TailLamp", y=0.4)
    return parts


def train_coach_parts(cid, t, k):
    """Car k of train t in the train's livery (a multiple unit's cars carry its colours whole)."""
    last = k == t["cars"]
    if t["kind"] in ("commuter", "highspeed"):
        return coach_parts(cid, t["body"], t["band"], t["roof"], last=last)
    cream = [0.9, 0.86, 0.74] if t["kind"] == "steam" else [0.86, 0.87, 0.85]
    body = t["body"] if k % 2 else [min(1.0, c * 0.5 + cream[i] * 0.5) for i, c in enumerate(t["body"])]
    return coach_parts(cid, body, t["band"], [0.3, 0.3, 0.32], last=last)


# ---------------------------------------------------------------- the train objects


def cart_offset(k):
    """Distance of cart k's centre behind the lead cart's centre."""
    return k * (CART_LENGTH + CART_GAP)


def train_length(cars):
    return (cars + 1) * (CART_LENGTH + CART_GAP) - CART_GAP


# pitch at idle and at full throttle, loudness at idle and at full throttle, per traction
ENGINE_VOICES = {"steam": (0.35, 1.7, 0.2, 0.85), "diesel": (0.7, 1.45, 0.3, 0.8), "electric": (0.5, 1.9, 0.15, 0.6),
                 "commuter": (0.55, 1.8, 0.12, 0.5), "highspeed": (0.6, 2.1, 0.15, 0.65)}


def engine_sound(t):
    idle_pitch, full_pitch, idle_volume, full_volume = ENGINE_VOICES[t["kind"]]
    return comp("EngineSound", engineClip=t["engine"], hornClip=t["horn"], idlePitch=idle_pitch, fullPitch=full_pitch,
                idleVolume=idle_volume, fullVolume=full_volume)


def train_object(t, tid=None):
    """One selectable train: its TrainController on the root, the locomotive (with the front collider
    "EngineCollider") and its cars in a straight line behind it, each a TrackCart with its body."""
    tid = tid or f"train{t['number']}"
    children = []
    for k in range(t["cars"] + 1):
        cid = f"{tid}_cart{k}"
        is_loco = k == 0
        if is_loco:
            parts = loco_parts(cid, t)
            parts.append(obj(f"{cid}_engine", "EngineCollider", (0, 0.5, CART_LENGTH / 2 - 0.2), components=[
                comp("BoxCollider", size=[0.5, 0.5, 0.4], isTrigger=False), comp("TrainEngine")]))
            parts.append(obj(f"{cid}_sound", "EngineSound", (0, 0.8, 0), components=[
                comp("AudioSource", playOnAwake=False, loop=True, volume=0.0), engine_sound(t)]))
            # the wheels over the rail joints, every axle of the train in turn
            parts.append(obj(f"{cid}_clicks", "RailClicks", (0, 0.2, 0), components=[
                comp("AudioSource", playOnAwake=False, volume=1.0), comp("RailClicks")]))
            # off by day: a level after dark switches it on (the fleet's `TrainLamps`)
            parts.append(headlight(cid, CART_LENGTH / 2, active=False))
        else:
            parts = train_coach_parts(cid, t, k) + passengers.car_parts(cid, k, CART_LENGTH, t["number"] * 10 + k * 2)
        children.append(obj(cid, "Locomotive" if is_loco else f"Car{k}", (0, 0, -cart_offset(k)), components=[
            comp("Rigidbody", mass=t["mass"], drag=t["drag"], angularDrag=0.05),
            comp("BoxCollider", center=[0, 0.55, 0], size=[CART_WIDTH, 0.7, CART_LENGTH]),
            comp("TrackCart", isFirstCart=is_loco, runningDrag=t["drag"]),
            # every body of a player train reports what it strikes (an AI train crashes it)
            comp("BodyCollisions"),
        ], children=parts))
    return obj(tid, t["name"], active=False, components=[comp("TrainController")], children=children)


def fleet_prefab():
    """The prefab every level places once: all the player trains under "PlayerTrains"; `TrainLamps`
    on the root lights their headlights and windows in a level after dark."""
    trains = [train_object(t) for t in fleet()]
    return {"comment": "The player's trains: generated by tools/train_prefabs.py; do not edit by hand.",
            "root": obj("playertrains", "PlayerTrains", components=[comp("TrainLamps", lit=False, windowColor=LIT_GLASS + [1.0])],
                        children=trains)}


def fleet_instance(route, point_at, pose_piece, start_distance, ref, lit=False):
    """The level's instance of the fleet: every cart set on the route behind `start_distance` on its
    piece (only the poses and pieces change; the models stay in the prefab); `lit` turns the lamps on."""
    overrides = {}
    if lit:
        overrides["playertrains"] = {"components": {"TrainLamps": {"fields": {"lit": True}}}}
    for t in fleet():
        for k in range(t["cars"] + 1):
            d = start_distance - cart_offset(k)
            pose = point_at(route, d)
            o = obj("x", "x", pose.pos, pose.rotation())
            overrides[f"train{t['number']}_cart{k}"] = {
                "transform": o["transform"],
                "components": {"TrackCart": {"fields": {"_currentTrack": ref(pose_piece(route, d).id)}}},
            }
    return {"prefab": PREFAB, "id": "playertrains", "name": "PlayerTrains", "overrides": overrides}


def ai_locomotive_prefab():
    """A locomotive body for AI trains (visual only: the AI cart under it carries the physics), in a
    dull freight livery with a hood and a cab at one end, unlike any of the player's trains."""
    t = {"kind": "diesel", "body": [0.28, 0.3, 0.33], "band": [0.95, 0.55, 0.1], "roof": [0.18, 0.18, 0.2]}
    cid = "ailoco"
    L = CART_LENGTH
    parts = [
        visual(f"{cid}_hood", "Hood", "bevelbox", t["body"], pos=(0, 0.56, -0.25), scale=(0.48, 0.56, L * 0.72)),
        visual(f"{cid}_cab", "Cab", "bevelbox", t["body"], pos=(0, 0.64, L / 2 - 0.3), scale=(CART_WIDTH, 0.78, 0.55)),
        visual(f"{cid}_cabroof", "CabRoof", "box", t["roof"], pos=(0, 1.04, L / 2 - 0.3), scale=(0.66, 0.04, 0.6)),
        visual(f"{cid}_windscreen", "Windscreen", "box", GLASS, pos=(0, 0.86, L / 2 - 0.02), scale=(0.5, 0.18, 0.012)),
        visual(f"{cid}_stripes", "Stripes", "box", t["band"], pos=(0, 0.36, 0), scale=(0.66, 0.06, L * 0.98)),
        visual(f"{cid}_walkway", "Walkway", "box", DARK, pos=(0, 0.29, 0), scale=(0.66, 0.04, L * 0.98)),
        visual(f"{cid}_exhaust", "Exhaust", "cylinder", DARK, pos=(0, 0.88, -0.3), scale=(0.07, 0.06, 0.07)),
        visual(f"{cid}_beacon", "Beacon", "sphere", [1.0, 0.6, 0.1], pos=(0, 1.08, L / 2 - 0.3), scale=(0.06, 0.06, 0.06),
               unlit=True),
        _bogie(f"{cid}_bogie0", L * 0.3), _bogie(f"{cid}_bogie1", -L * 0.3),
    ]
    parts += _buffers(cid, L) + _lamps(cid, L / 2 + 0.012, LAMP, "HeadLamp")
    return {"comment": "The AI trains' locomotive body: generated by tools/train_prefabs.py; do not edit by hand.",
            "root": obj("ailocomotive", "AILocomotive", children=parts)}


# ---------------------------------------------------------------- showroom models


def _still(o):
    """A copy of an object tree without the parts that drive a real train (wheels keep their pivots)."""
    o = dict(o)
    if "components" in o:
        kept = [c for c in o["components"] if c["type"] != "WheelSpin"]
        if kept:
            o["components"] = kept
        else:
            del o["components"]
    if "children" in o:
        o["children"] = [_still(c) for c in o["children"]]
    return o


def showroom_train(prefix, t):
    """The locomotive and its first car as the showroom turns them: the level's models, standing still."""
    loco = obj(f"{prefix}_loco", "Locomotive", (0, 0.1, 1.3), children=loco_parts(f"{prefix}_loco", t))
    car = obj(f"{prefix}_car", "Car", (0, 0.1, 1.3 - cart_offset(1)), children=train_coach_parts(f"{prefix}_car", t, 1))
    return [_still(loco), _still(car)]


def showroom_coach(prefix, n):
    name, seats, weight, price, colour, style = COACHES[n - 1]
    band = [c * 0.5 for c in colour]
    return [_still(obj(f"{prefix}_coach", name, (0, 0.1, 0), scale=(1, 1, 1.3),
                       children=coach_parts(f"{prefix}_coach", list(colour), band, [0.3, 0.3, 0.33], style=style, last=True)))]
