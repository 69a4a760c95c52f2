"""The look of a level: its theme (palette, terrain and what stands beside the line), time of day
(sun or moon, sky, lamps) and weather (fog, rain, snow), as the route's `theme`, `time` and
`weather` commands choose them (assets/README.md, "Route files").

Everything is placed by fixed patterns, so a route rebuilds byte for byte."""

from .objects import comp, obj
from .pose import vadd, vscale

# ---------------------------------------------------------------- themes

# grass/high/rock/bed: terrain colours (low ground, high ground, steep sides, the formation under the
# ballast); relief: height of the hills in scene units, wavelength: their size; trees and houses:
# the kinds of scenery; water: the level of the water in hollows (None: no water).
THEMES = {
    "farmland": dict(grass=[0.36, 0.55, 0.30], high=[0.45, 0.58, 0.30], rock=[0.50, 0.45, 0.36], relief=4.0,
                     wavelength=140.0, trees="round", houses="cottage", water=None, fields=True),
    "forest": dict(grass=[0.24, 0.42, 0.20], high=[0.20, 0.36, 0.18], rock=[0.40, 0.36, 0.30], relief=6.0,
                   wavelength=110.0, trees="pine", houses="cabin", water=None, density=2.5),
    "river": dict(grass=[0.33, 0.52, 0.28], high=[0.40, 0.55, 0.30], rock=[0.48, 0.44, 0.38], relief=7.0,
                  wavelength=120.0, trees="round", houses="cottage", water=-1.6),
    "hills": dict(grass=[0.40, 0.58, 0.30], high=[0.52, 0.60, 0.34], rock=[0.52, 0.48, 0.40], relief=16.0,
                  wavelength=170.0, trees="round", houses="cottage", water=None, density=0.7),
    "town": dict(grass=[0.38, 0.52, 0.32], high=[0.42, 0.52, 0.34], rock=[0.55, 0.50, 0.45], relief=1.5,
                 wavelength=160.0, trees="round", houses="town", water=None, density=2.0),
    "coast": dict(grass=[0.50, 0.60, 0.34], high=[0.45, 0.56, 0.32], rock=[0.85, 0.78, 0.58], relief=6.0,
                  wavelength=150.0, trees="palm", houses="cottage", water=-1.0),
    "mountains": dict(grass=[0.34, 0.48, 0.28], high=[0.92, 0.94, 0.96], rock=[0.48, 0.46, 0.45], relief=32.0,
                      wavelength=230.0, trees="pine", houses="cabin", water=None),
    "snow": dict(grass=[0.90, 0.92, 0.95], high=[0.96, 0.97, 1.00], rock=[0.60, 0.62, 0.66], relief=7.0,
                 wavelength=130.0, trees="snowpine", houses="cabin", water=None, density=1.5),
    "desert": dict(grass=[0.86, 0.72, 0.48], high=[0.80, 0.62, 0.40], rock=[0.70, 0.48, 0.32], relief=5.0,
                   wavelength=180.0, trees="cactus", houses="adobe", water=None, density=0.6),
    "industrial": dict(grass=[0.42, 0.45, 0.34], high=[0.46, 0.46, 0.40], rock=[0.45, 0.42, 0.40], relief=1.5,
                       wavelength=150.0, trees="round", houses="factory", water=None, density=1.2),
}

# ---------------------------------------------------------------- time of day and weather

# sun: pitch and yaw of the light; light/intensity: its colour; ambient; sky top and horizon; moon:
# the light is the moon; lamps: platforms are lit and the train's lamp is on.
TIMES = {
    "day": dict(sun=(50.0, -30.0), light=[1.0, 0.96, 0.9], intensity=1.0, ambient=[0.35, 0.37, 0.42],
                top=[0.26, 0.46, 0.78], horizon=[0.70, 0.80, 0.90], moon=False, lamps=False),
    "dawn": dict(sun=(12.0, 70.0), light=[1.0, 0.72, 0.52], intensity=0.85, ambient=[0.30, 0.28, 0.34],
                 top=[0.30, 0.38, 0.62], horizon=[0.96, 0.70, 0.52], moon=False, lamps=False),
    "dusk": dict(sun=(9.0, -110.0), light=[1.0, 0.58, 0.34], intensity=0.8, ambient=[0.28, 0.24, 0.32],
                 top=[0.20, 0.22, 0.45], horizon=[0.95, 0.52, 0.32], moon=False, lamps=True),
    "night": dict(sun=(40.0, 20.0), light=[0.55, 0.62, 0.85], intensity=0.28, ambient=[0.07, 0.08, 0.13],
                  top=[0.01, 0.02, 0.06], horizon=[0.06, 0.08, 0.16], moon=True, lamps=True),
}

# fog: start and end distances (None: the default haze); precipitation: 0 none, 1 rain, 2 snow.
WEATHERS = {
    "clear": dict(fog=None, precipitation=0, dim=1.0),
    "fog": dict(fog=(10.0, 140.0), precipitation=0, dim=0.75),
    "rain": dict(fog=(30.0, 260.0), precipitation=1, dim=0.7),
    "snow": dict(fog=(25.0, 220.0), precipitation=2, dim=0.8),
}


def textured(o, texture, scale=None):
    """Gives a visual's MeshRenderer one of the renderer's textures ("grass", "ballast", "platform",
    "brick", ...), mapped in world units (`scale` units per repeat)."""
    for c in o.get("components", []):
        if c["type"] == "MeshRenderer":
            c.setdefault("fields", {})["texture"] = texture
            if scale is not None:
                c["fields"]["textureScale"] = scale
    return o


def visual(oid, name, mesh, colour, pos=(0, 0, 0), scale=(1, 1, 1), rot=None, texture=None, unlit=False):
    r = comp("MeshRenderer", color=[round(c, 4) for c in colour] + [1.0])
    if texture:
        r["fields"]["texture"] = texture
    if unlit:
        r["fields"]["unlit"] = True
    return obj(oid, name, pos, rot, scale, [comp("MeshFilter", mesh=mesh), r])


def mix(a, b, t):
    return [x + (y - x) * t for x, y in zip(a, b)]


def environment(route):
    """The light and the render settings (sky, fog, shadows, rain or snow) of the route's look."""
    t = TIMES[route.time]
    w = WEATHERS[route.weather]
    pitch, yaw = t["sun"]
    grey = [0.55, 0.58, 0.62] if route.time != "night" else [0.05, 0.06, 0.08]
    top = mix(t["top"], grey, 1.0 - w["dim"]) if w["dim"] < 1.0 else t["top"]
    horizon = mix(t["horizon"], grey, (1.0 - w["dim"]) * 1.5) if w["dim"] < 1.0 else t["horizon"]
    fog_start, fog_end = w["fog"] or (80.0, 420.0)
    settings = dict(ambientColor=[round(c, 4) for c in t["ambient"]] + [1.0], fog=True,
                    fogColor=[round(c, 4) for c in horizon] + [1.0], fogStart=fog_start, fogEnd=fog_end,
                    sky=True, skyTopColor=[round(c, 4) for c in top] + [1.0],
                    skyHorizonColor=[round(c, 4) for c in horizon] + [1.0], moon=t["moon"],
                    shadows=True, precipitation=w["precipitation"])
    light = obj("light", "Directional Light", (0, 50, 0), [pitch, yaw, 0], components=[
        comp("Light", color=[round(c, 4) for c in t["light"]] + [1.0], intensity=round(t["intensity"] * w["dim"], 4))])
    return [light, obj("render", "Render Settings", components=[comp("RenderSettings", **settings)])]


def lamps_on(route):
    return TIMES[route.time]["lamps"]


def platform_lamps(sid, length):
    """Lamp posts along a platform with their lights (lit times of day only)."""
    out = []
    n = max(2, int(length // 12) + 1)
    for i in range(n):
        z = -length / 2 + 2.0 + (length - 4.0) * i / (n - 1)
        lid = f"{sid}_lamp{i + 1}"
        out.append(obj(lid, "PlatformLamp", (2.3, 0.5, z), children=[
            visual(f"{lid}_post", "Post", "box", [0.2, 0.2, 0.22], pos=(0, 1.2, 0), scale=(0.08, 2.4, 0.08)),
            visual(f"{lid}_bulb", "Bulb", "sphere", [1.0, 0.92, 0.7], pos=(0, 2.45, 0), scale=(0.25, 0.25, 0.25), unlit=True),
            obj(f"{lid}_light", "Light", (0, 2.3, 0), components=[
                comp("PointLight", color=[1.0, 0.86, 0.62, 1.0], intensity=1.6, range=9.0)]),
        ]))
    return out


def headlight(cid, front, active=None):
    """The locomotive's lamp: a light ahead of the nose that lights the line at night."""
    return obj(f"{cid}_headlight", "Headlight", (0, 0.6, front + 2.5), active=active, components=[
        comp("PointLight", color=[1.0, 0.95, 0.82, 1.0], intensity=2.5, range=16.0)])


# ---------------------------------------------------------------- scenery beside the line

def tree(tid, kind, base, h, n):
    if kind == "pine" or kind == "snowpine":
        crown = [0.12, 0.30 + (n % 3) * 0.03, 0.16] if kind == "pine" else [0.80, 0.86, 0.88]
        return [
            visual(f"trunk{tid}", "TreeTrunk", "cylinder", [0.35, 0.24, 0.14], pos=vadd(base, (0, h * 0.15, 0)), scale=(0.35, h * 0.15, 0.35)),
            visual(f"crown{tid}", "TreeCrown", "cone", crown, pos=vadd(base, (0, h * 0.3, 0)), scale=(h * 0.45, h * 0.85, h * 0.45)),
        ]
    if kind == "palm":
        return [
            visual(f"trunk{tid}", "TreeTrunk", "cylinder", [0.55, 0.42, 0.28], pos=vadd(base, (0, h * 0.45, 0)), scale=(0.3, h * 0.45, 0.3)),
            visual(f"crown{tid}", "TreeCrown", "sphere", [0.22, 0.52, 0.20], pos=vadd(base, (0, h * 0.95, 0)), scale=(h * 0.7, h * 0.2, h * 0.7)),
        ]
    if kind == "cactus":
        return [
            visual(f"trunk{tid}", "Cactus", "cylinder", [0.30, 0.50, 0.28], pos=vadd(base, (0, h * 0.3, 0)), scale=(0.45, h * 0.3, 0.45)),
            visual(f"crown{tid}", "Rock", "sphere", [0.62, 0.44, 0.30], pos=vadd(base, (1.5, 0.3, 0.8)), scale=(1.6, 0.9, 1.3)),
        ]
    return [
        visual(f"trunk{tid}", "TreeTrunk", "cylinder", [0.4, 0.27, 0.15], pos=vadd(base, (0, h / 4, 0)), scale=(0.5, h / 4, 0.5)),
        visual(f"crown{tid}", "TreeCrown", "sphere", [0.16, 0.45 + (n % 4) * 0.05, 0.18], pos=vadd(base, (0, h * 0.6, 0)),
               scale=(h * 0.7, h * 0.8, h * 0.7)),
    ]


HOUSES = {
    # wall colour, roof colour, wall texture, height range, footprint
    "cottage": ([0.78, 0.66, 0.5], [0.55, 0.2, 0.15], "brick", (2.5, 3), (4, 5)),
    "cabin": ([0.50, 0.36, 0.24], [0.30, 0.22, 0.18], None, (2.2, 2), (3.5, 4.5)),
    "town": ([0.72, 0.46, 0.36], [0.32, 0.30, 0.32], "brick", (6.0, 9), (7, 8)),
    "adobe": ([0.86, 0.70, 0.50], [0.78, 0.62, 0.44], None, (2.4, 2), (5, 5)),
    "factory": ([0.55, 0.50, 0.48], [0.35, 0.36, 0.40], "brick", (7.0, 6), (12, 16)),
}


def house(hid, kind, base, yaw, n):
    wall, roof, tex, (h0, hn), (w, d) = HOUSES[kind]
    h = h0 + n % hn
    out = [
        visual(f"house{hid}", "House", "box", wall, pos=vadd(base, (0, h / 2, 0)), scale=(w, h, d), rot=[0, yaw, 0], texture=tex),
        visual(f"roof{hid}", "HouseRoof", "box", roof, pos=vadd(base, (0, h + 0.3, 0)), scale=(w * 1.1, 0.6, d * 1.08), rot=[0, yaw, 0]),
    ]
    if kind == "factory":
        out.append(visual(f"chimney{hid}", "Chimney", "cylinder", [0.45, 0.30, 0.25], pos=vadd(base, (w * 0.3, h + 4.0, 0)),
                          scale=(1.2, 4.0, 1.2), texture="brick"))
    return out


def scenery_objects(route, point_at):
    from . import structures  # it builds on this module
    """Trees and houses beside the line by the theme, at a density the `scenery` command scales.

    Heights are above the ground: the terrain lifts every one onto its relief when the level loads."""
    theme = THEMES[route.theme]
    out = []
    density = route.scenery * theme.get("density", 1.0)
    step = 40.0 / max(0.25, density)
    d = 20.0
    n = 0
    from_line = 9.0 if theme["houses"] in ("town", "factory") else 7.0
    while d < route.length:
        pose = point_at(route, d)
        right = pose.right()
        for side in (-1, 1):
            n += 1
            is_house = n % (3 if theme["houses"] in ("town", "factory") else 5) == 0
            off = from_line + (n * 37 % 11) + (6.0 if is_house and theme["houses"] == "factory" else 0.0)
            base = vadd(pose.pos, vscale(right, side * off))
            base = (base[0], 0.0, base[2])
            if not structures.clear_of_structures(route, point_at, base, 8.0):
                continue  # no tree stands in a bridge's valley nor on a portal
            if is_house:
                out += house(n, theme["houses"], base, pose.yaw, n)
            else:
                h = 2.0 + (n * 13 % 7) * 0.4
                out += tree(n, theme["trees"], base, h, n)
        d += step
    return out
