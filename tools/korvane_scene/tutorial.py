"""The first level's tutorial: help panels on the driving display and the markers along the route that
bring them up (by object name, as the locomotive's trigger reads them).

Hooks: `place(route)` adds the markers once the route's distances are known; `panels(route)` gives the
panel objects for the HUD canvas, the level controller's help fields and the extra panels of chains.
Both do nothing outside level 1. Each panel carries a `HelpObject`: a tap (or Enter, Space, a
controller's A) shows the next panel of its chain or lets the game run on."""

from .objects import comp, obj, ref
from .ui import image, label, rt, ui

CARD = (0.1, 0.13, 0.18)
ACCENT = (1.0, 0.85, 0.3)


def tutorial_level(route):
    return route.level == 1 and route.name == "Level1"


# ---------------------------------------------------------------- markers along the line


def _marker(route, name, distance):
    route.markers.append({"name": name, "tag": "Untagged", "back": 0.0, "size": [8, 6, 2], "after": 0, "distance": distance})


def place(route):
    """Markers by distance from the route start, set before the line-side features they teach."""
    if not tutorial_level(route):
        return
    first_stop = route.stations[0]["distance"] if route.stations else route.length
    items = getattr(route, "lineside", [])
    start = route.start_offset
    # While leaving town: look around (time runs), then zoom; the camera lesson stops the game.
    _marker(route, "CamerRotateHelp", start + 30.0)
    _marker(route, "PinchHelp", start + 100.0)
    _marker(route, "CamHelp", max(start + 150.0, first_stop - 120.0))
    horns = [i for i in items if i["kind"] == "hornzone"]
    if horns:
        z = horns[0]
        _marker(route, "HornZoneHelp", max(first_stop + 8.0, z["distance"] - z["approach"] - 10.0))
    signals = [i for i in items if i["kind"] == "signal"]
    if signals:
        s = signals[0]
        starts = [i["distance"] - i["start"] for i in items if i["kind"] == "aitrain" and i["signal"] == s["name"]]
        _marker(route, "SignalHelp", min([s["distance"] - 60.0] + [d - 12.0 for d in starts]))
    if len(route.stations) > 1:
        _marker(route, "BrakeHelpEnd", route.stations[-1]["distance"] - 110.0)


# ---------------------------------------------------------------- panels


def _picture(kind, oid):
    """A drawing of the control the panel teaches, in a 160 x 160 box at the card's left."""

    def part(n, name, anchor, pos, size, colour, sprite="rounded", alpha=1.0, rot=None, text=None, text_size=18):
        children = [ui(f"{oid}_{n}_label", "Label", rt(stretch=True), label(text, text_size))] if text else []
        o = ui(f"{oid}_{n}", name, rt(anchor, pos, size), image(colour, sprite, alpha, raycast=False), children=children)
        if rot is not None:
            o["transform"]["rotation"] = rot
        return o

    c = (0.5, 0.5)
    if kind == "throttle":
        parts = [part("slot", "LeverSlot", c, (0, 0), (50, 150), (0.08, 0.1, 0.14)),
                 part("fill", "LeverFill", c, (0, -30), (40, 80), (0.2, 0.75, 0.35)),
                 part("handle", "LeverHandle", c, (0, 15), (70, 30), (0.92, 0.92, 0.92)),
                 part("arrow", "UpArrow", c, (60, 30), (44, 44), ACCENT, "arrow", rot=[0, 0, 90])]
    elif kind == "horn":
        parts = [part("button", "HornButton", c, (0, 0), (110, 110), (0.95, 0.6, 0.1), "circle", text="HORN", text_size=22)]
    elif kind == "brake":
        parts = [part("button", "BrakeButton", c, (0, 0), (120, 120), (0.85, 0.15, 0.12), "circle", text="BRAKE", text_size=22)]
    elif kind == "doors":
        parts = [part("open", "OpenDoors", c, (0, 35), (150, 55), (0.15, 0.6, 0.3), text="OPEN", text_size=20),
                 part("close", "CloseDoors", c, (0, -35), (150, 55), (0.6, 0.3, 0.15), text="CLOSE", text_size=20)]
    elif kind == "signal":
        parts = [part("post", "Post", c, (0, -40), (14, 80), (0.35, 0.35, 0.35)),
                 part("head", "Head", c, (0, 25), (60, 110), (0.08, 0.08, 0.08)),
                 part("red", "RedLamp", c, (0, 50), (40, 40), (0.95, 0.12, 0.1), "circle"),
                 part("green", "GreenLamp", c, (0, 2), (40, 40), (0.1, 0.8, 0.25), "circle", alpha=0.35)]
    elif kind == "camera":
        parts = [part("button", "CameraButton", c, (0, 0), (130, 70), (0.25, 0.45, 0.6), text="CAMERA", text_size=20)]
    elif kind == "rotate":
        parts = [part("finger", "Finger", c, (0, 0), (50, 50), (0.95, 0.95, 0.95), "circle"),
                 part("left", "LeftArrow", c, (-55, 0), (44, 44), ACCENT, "arrow", rot=[0, 0, 180]),
                 part("right", "RightArrow", c, (55, 0), (44, 44), ACCENT, "arrow")]
    elif kind == "pinch":
        parts = [part("finger0", "Finger", c, (-28, -28), (40, 40), (0.95, 0.95, 0.95), "circle"),
                 part("finger1", "Finger", c, (28, 28), (40, 40), (0.95, 0.95, 0.95), "circle"),
                 part("out0", "Arrow", c, (-62, -62), (36, 36), ACCENT, "arrow", rot=[0, 0, 225]),
                 part("out1", "Arrow", c, (62, 62), (36, 36), ACCENT, "arrow", rot=[0, 0, 45])]
    else:  # turn
        parts = [part("track", "Slider", c, (0, -20), (150, 36), (0.08, 0.1, 0.14)),
                 part("thumb", "Thumb", c, (-50, -20), (44, 44), (1.0, 0.8, 0.2), "circle"),
                 part("arrow", "LeftArrow", c, (0, 40), (50, 50), ACCENT, "arrow", rot=[0, 0, 180])]
    return ui(f"{oid}_picture", "Picture", rt((0, 0.5), (100, 0), (160, 160)), children=parts)


def _card(oid, title, text, kind, anchor, pos, size=(620, 230)):
    return ui(f"{oid}_card", "Card", rt(anchor, pos, size), image(CARD, "rounded", 0.95), children=[
        _picture(kind, oid),
        ui(f"{oid}_title", "Title", rt((0, 1), (400, -40), (400, 50)), label(title, 30, ACCENT)),
        ui(f"{oid}_text", "Text", rt((0, 0.5), (400, 0), (400, 90)), label(text, 22)),
        ui(f"{oid}_tap", "TapHint", rt((0, 0), (400, 28), (400, 30)), label("TAP TO CONTINUE", 16, (0.7, 0.75, 0.8))),
    ])


def _freezing(oid, name, title, text, kind, next_help=None):
    """A panel that stops the game: the screen dims, nothing under it takes a press."""
    help_fields = {"NextHelp": ref(next_help)} if next_help else {}
    return ui(oid, name, rt(stretch=True), image((0, 0, 0), alpha=0.5), comp("HelpObject", **help_fields), active=False,
              children=[_card(oid, title, text, kind, (0.5, 0.5), (0, 40))])


def _beside(oid, name, title, text, kind, anchor, pos):
    """A panel that leaves the controls free: only its card takes a press."""
    return ui(oid, name, rt(anchor, pos, (620, 230)), comp("HelpObject"), active=False,
              children=[_card(oid, title, text, kind, (0.5, 0.5), (0, 0))])


def panels(route):
    """(panel objects, level controller fields, extra chain panels) for the HUD canvas."""
    if not tutorial_level(route):
        return [], {}, []
    out = [
        # Above the door buttons, which stay free: the tap that opens the doors also dismisses it.
        _beside("help_dooropen", "DoorOpenHelp", "PASSENGERS", "Tap OPEN DOORS to let\nthe passengers board.", "doors", (0.5, 0), (0, 300)),
        _beside("help_doorclose", "DoorCloseHelp", "ALL ABOARD", "Tap CLOSE DOORS\nto depart.", "doors", (0.5, 0), (0, 300)),
        _beside("help_camrotate", "CamRotateHelp", "LOOK AROUND", "Drag on the screen to\nturn the camera.", "rotate", (0.5, 1), (0, -210)),
        _beside("help_pinch", "PinchHelp", "ZOOM", "Pinch with two fingers\nto zoom in and out.", "pinch", (0.5, 1), (0, -210)),
        _freezing("help_accel", "AccelHelp", "THROTTLE", "Push the lever up to\ndrive, down to slow.", "throttle", next_help="help_horn"),
        _freezing("help_horn", "HornHelp", "HORN", "Hold HORN to\nsound the horn.", "horn"),
        _freezing("help_cam", "CamHelp", "CAMERA", "Tap CAMERA to change\nthe view of the train.", "camera"),
        _freezing("help_hornzone", "HornZoneHelp", "ROAD CROSSING", "Hold HORN through the\ncrossing for XP.", "horn"),
        _freezing("help_signal", "SignalHelp", "SIGNAL AHEAD", "Stop at a red signal;\ngo on when it is green.", "signal"),
        _freezing("help_leftturn", "LeftTurnHelp", "JUNCTION", "Hold the slider to the\nleft to turn left.", "turn"),
        _freezing("help_brake", "BrakeHelpEnd", "BRAKE", "Hold BRAKE to stop\nat the platform.", "brake"),
    ]
    fields = {o["name"]: ref(o["id"]) for o in out if o["name"] != "HornHelp"}
    return out, fields, [ref("help_horn")]
