#!/usr/bin/env python3
"""Writes the start-up scenes: assets/scenes/Splash.json (build index 0: the title, the launch
counter and the persistent loading overlay) and assets/scenes/Loading.json (the bar shown while a
level loads). Laid out on a 1280 x 720 landscape canvas that scales with the screen.

    python3 tools/frontend_scenes.py            # rewrite both files
    python3 tools/frontend_scenes.py --check    # exit 1 when a committed file differs
"""
import argparse
import json
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SCENES = os.path.join(ROOT, "assets", "scenes")

NIGHT = (0.07, 0.09, 0.15)
PANEL = (0.11, 0.15, 0.24)
TRACK = (0.18, 0.22, 0.32)
BRAND = (0.96, 0.55, 0.15)
CREAM = (0.97, 0.94, 0.86)
MUTED = (0.70, 0.74, 0.82)

PACKAGE_NAME = "com.korvane.rail"
RATE_ADDRESS = "market://details?id="
MORE_GAMES_ADDRESS = "market://search?q=pub:Korvane"


def comp(type_name, **fields):
    c = {"type": type_name}
    if fields:
        c["fields"] = fields
    return c


def ref(oid):
    return {"ref": oid}


def obj(oid, name, components=(), children=(), active=None):
    o = {"id": oid, "name": name}
    if active is not None:
        o["active"] = active
    o["components"] = list(components)
    if children:
        o["children"] = list(children)
    return o


def rect(anchor=(0.5, 0.5), pos=(0, 0), size=(100, 100), stretch=False):
    if stretch:
        return comp("RectTransform", anchorMin=[0, 0], anchorMax=[1, 1], sizeDelta=[0, 0], anchoredPosition=[0, 0])
    return comp("RectTransform", anchorMin=list(anchor), anchorMax=list(anchor), anchoredPosition=list(pos),
                sizeDelta=list(size))


def image(colour, sprite=None, alpha=1.0, raycast=False, **fill):
    f = {"color": list(colour) + [alpha], "raycastTarget": raycast}
    if sprite:
        f["sprite"] = sprite
    f.update(fill)
    return comp("Image", **f)


def text(value, size, colour=CREAM, align="MiddleCenter"):
    return comp("Text", text=value, fontSize=size, color=list(colour) + [1.0], alignment=align, raycastTarget=False)


def ui(oid, name, rt, *components, children=(), active=None):
    return obj(oid, name, [rt] + list(components), children, active)


def camera():
    return obj("camera", "Main Camera", [comp("Camera", backgroundColor=list(NIGHT))])


def canvas(oid, name, children, order=0):
    return obj(oid, name, [
        comp("RectTransform"),
        comp("Canvas", renderMode="ScreenSpaceOverlay", scaleMode="ScaleWithScreenSize",
             referenceResolution=[1280, 720], matchWidthOrHeight=0.5, sortingOrder=order),
    ], children)


def bar(oid, name, anchor, pos, size, fill_id):
    """A progress bar: a rounded track with a fill that grows from the left."""
    return ui(oid, name, rect(anchor, pos, size), image(TRACK), children=[
        ui(fill_id, "Fill", rect(stretch=True), image(BRAND, fillMethod="Horizontal", fillOrigin=0, fillAmount=0.0)),
    ])


def locomotive(oid, pos, scale=1.0):
    """The title picture: a side view of a locomotive on its rail, drawn from the sprite library."""
    def part(pid, name, x, y, w, h, colour, sprite="rounded"):
        return ui(f"{oid}_{pid}", name, rect((0.5, 0.5), (x * scale, y * scale), (w * scale, h * scale)),
                  image(colour, sprite))
    parts = [
        part("rail", "Rail", 0, -78, 560, 10, MUTED, None),
        part("body", "Body", -30, 0, 380, 110, BRAND, None),
        part("cab", "Cab", 140, 70, 130, 100, BRAND),
        part("window", "CabWindow", 140, 82, 80, 46, NIGHT),
        part("chimney", "Chimney", -150, 78, 44, 60, (0.85, 0.42, 0.10)),
        part("stripe", "Stripe", -30, -10, 380, 14, CREAM, None),
        part("buffer", "Buffer", -238, -30, 40, 22, MUTED),
    ]
    for i, x in enumerate((-160, -60, 40, 140)):
        parts.append(part(f"wheel{i + 1}", f"Wheel{i + 1}", x, -48, 64, 64, (0.20, 0.22, 0.28), "circle"))
    return ui(oid, "Locomotive", rect((0.5, 0.5), pos, (600 * scale, 240 * scale)), children=parts)


def overlay():
    """The timed loading overlay the ad facade switches on between scenes. It lives for the whole run;
    its ad slot keeps the lower part free for a medium-rectangle ad at the bottom of the screen."""
    return obj("overlay", "LoadingOverlay", [comp("DontDestroyOnLoad")], [
        canvas("overlay_canvas", "OverlayCanvas", order=100, children=[
            # Covers the screen and takes every touch while it is up.
            ui("fakeloading", "FakeLoading", rect(stretch=True),
               image(NIGHT, raycast=True),
               comp("FakeLoading", fillSlider=ref("fakeloading_fill"), fillingTime=5.0,
                    RectBannerPosition="Bottom", ShowInterOnDisable=False),
               active=False, children=[
                   ui("fakeloading_title", "Title", rect((0.5, 1), (0, -60), (800, 70)), text("LOADING", 52)),
                   bar("fakeloading_bar", "Bar", (0.5, 1), (0, -120), (640, 26), "fakeloading_fill"),
                   ui("fakeloading_slot", "MRECSlot", rect((0.5, 0), (0, 262), (600, 500)),
                      image(PANEL), children=[
                          ui("fakeloading_tip", "Tip", rect(stretch=True),
                             text("Stop on the marked spot,\nopen the doors and wait\nfor every passenger.", 30, MUTED)),
                      ]),
               ]),
        ]),
    ])


def splash():
    return {
        "comment": "Splash: generated by tools/frontend_scenes.py; do not edit by hand. Build index 0: "
                   "XMLMenu loads build index 1 after 3 s. AdManager and the loading overlay stay for the whole run.",
        "objects": [
            camera(),
            obj("splash", "Splash", [comp("XMLMenu", splashimage=ref("splash_image"), loadingimage=ref("splash_loading"))]),
            obj("admanager", "AdManager", [comp("AdManager", PackageName=PACKAGE_NAME, RateAddress=RATE_ADDRESS,
                                                 MoreGamesAddress=MORE_GAMES_ADDRESS)]),
            canvas("splash_canvas", "SplashCanvas", [
                ui("splash_background", "Background", rect(stretch=True), image(NIGHT)),
                ui("splash_image", "SplashImage", rect(stretch=True), children=[
                    locomotive("splash_loco", (0, 150), 0.9),
                    ui("splash_title", "Title", rect((0.5, 0.5), (0, -30), (1100, 120)), text("KORVANE RAIL", 104)),
                    ui("splash_subtitle", "Subtitle", rect((0.5, 0.5), (0, -115), (1000, 50)),
                       text("A TRAIN-DRIVING GAME", 30, MUTED)),
                ]),
                ui("splash_loading", "LoadingImage", rect((0.5, 0), (0, 70), (600, 44)), text("LOADING...", 28, MUTED)),
            ]),
            overlay(),
        ],
    }


def loading():
    return {
        "comment": "Loading: generated by tools/frontend_scenes.py; do not edit by hand. Loading loads "
                   "Loading.LevelToLoad in the background and hands over when its 2 s bar is full.",
        "objects": [
            camera(),
            obj("loading", "Loading", [comp("Loading", FillImage=ref("loading_fill"), LoadingSet=ref("loading_set"),
                                            FallbackScene="Menu")]),
            canvas("loading_canvas", "LoadingCanvas", [
                ui("loading_background", "Background", rect(stretch=True), image(NIGHT)),
                ui("loading_set", "LoadingSet", rect(stretch=True), children=[
                    locomotive("loading_loco", (0, 150), 0.6),
                    ui("loading_title", "Title", rect((0.5, 0.5), (0, 20), (800, 80)), text("LOADING", 64)),
                    bar("loading_bar", "Bar", (0.5, 0.5), (0, -60), (800, 36), "loading_fill"),
                    ui("loading_tip", "Tip", rect((0.5, 0.5), (0, -150), (1100, 90)),
                       text("Sound the horn in horn zones and keep to the speed limits\nfor extra points.", 28, MUTED)),
                ]),
            ]),
        ],
    }


BUILDERS = {"Splash": lambda: splash(), "Loading": lambda: loading()}


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("scene", choices=sorted(BUILDERS), help="which start-up scene to write")
    p.add_argument("-o", "--output", help="file to write (default assets/scenes/<scene>.json)")
    a = p.parse_args()
    path = a.output or os.path.join(SCENES, a.scene + ".json")
    with open(path, "w", encoding="utf-8") as f:
        f.write(json.dumps(BUILDERS[a.scene](), indent=1) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
