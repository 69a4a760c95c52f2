#!/usr/bin/env python3
"""Writes the start-up and results scenes: assets/scenes/Splash.json (build index 0: the title, the
launch counter and the persistent loading overlay), assets/scenes/Loading.json (the bar shown while a
level loads) and assets/scenes/Result.json (the level-complete and level-failed panels every level
ends in). Laid out on a 1280 x 720 landscape canvas that scales with the screen; everything the player
taps is at least 88 units on each side.

    python3 tools/frontend_scenes.py Result -o assets/scenes/Result.json
    python3 tools/regenerate.py --check    # exit 1 when a committed file differs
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
PANEL_LIGHT = (0.19, 0.24, 0.35)
GREEN = (0.2, 0.68, 0.36)
RED = (0.78, 0.25, 0.22)
DARK_TEXT = (0.07, 0.08, 0.12)
MIN_TOUCH = 88  # reference units: the smallest side of anything the player taps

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


def call(target, component, operation, argument=None):
    """One persistent call of a button's onClick."""
    c = {"target": ref(target), "component": component, "operation": operation}
    if argument is not None:
        c["argument"] = argument
    return c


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


def ad_objects():
    """The ad facade, the ad network controller and the remote switches on one object that lives for
    the whole run, and the consent step that starts the ads once. The unit ids are the house network's."""
    return [
        obj("ads", "AdObjects", [
            comp("DontDestroyOnLoad"),
            comp("GoogleAdMobController_Single", appId_Android="house-app",
                 interstitialAd_ID_Android="house-interstitial",
                 _rewarded_interstitialAd_ID_Android="house-rewarded-interstitial",
                 _rewarded_VideoAd_ID_Android="house-rewarded", bannerAd_ID_Android="house-banner",
                 mrecAd_ID_Android="house-mrec", appOpenAd_ID_Android="house-app-open"),
            comp("RemoteConfigHandler", BannerAd=True, InterstitialAd=True, RewardedAd=True,
                 RewardedInterstitialAd=True, AppOpenAd=True, MRECAd=True, isTestMode=False),
            comp("AD_Wrapper", showAppOpen=True, isTestMode=False, FakeLoading=ref("fakeloading")),
            comp("AdsOverlay"),
        ]),
        obj("consent", "GDPRAndATT", [comp("GDPRAndATT", use_AdsFlowControl=False, firstLoadOption=0)]),
    ]


def splash():
    return {
        "comment": "Splash: generated by tools/frontend_scenes.py; do not edit by hand. Build index 0: "
                   "XMLMenu loads build index 1 after 3 s. AdManager, the ad objects and the loading overlay stay "
                   "for the whole run.",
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
            *ad_objects(),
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


# ---------------------------------------------------------------- results

# Coins per level, level 1 first. Later levels are longer and pay more.
REWARD_MONEY = [100, 120, 150, 180, 220, 260, 300, 350, 400, 450,
                500, 560, 620, 690, 760, 840, 920, 1000, 1100, 1200]


def results_call(operation):
    return call("results", "Results", operation)


def button(oid, name, anchor, pos, size, words, colour, on_click, sprite="shape_pill", font=36,
           words_colour=CREAM, icon=None):
    assert min(size) >= MIN_TOUCH, f"{name} is smaller than a finger: {size}"
    kids = []
    shift = 0
    if icon:
        side = round(size[1] * 0.45)
        kids.append(ui(oid + "_icon", "Icon", rect((0, 0.5), (size[1] * 0.55, 0), (side, side)),
                       image(words_colour, icon)))
        shift = size[1] * 0.25
    kids.append(ui(oid + "_label", "Label", rect((0.5, 0.5), (shift, 0), (size[0] - 2 * shift - 16, size[1])),
                   text(words, font, words_colour)))
    return ui(oid, name, rect(anchor, pos, size), image(colour, sprite, raycast=True),
              comp("Button", onClick=on_click), children=kids)


def tile(prefix, name, x, caption, value_id, icon=None, value_colour=CREAM):
    """One figure of a panel: a caption over a big number."""
    kids = [ui(f"{prefix}_caption", "Caption", rect((0.5, 1), (0, -34), (250, 40)), text(caption, 26, MUTED))]
    value_x = 0
    if icon:
        kids.append(ui(f"{prefix}_icon", "Icon", rect((0.5, 0.5), (-62, -18), (52, 52)), image(BRAND, icon)))
        value_x = 26
    kids.append(ui(value_id, "Value", rect((0.5, 0.5), (value_x, -18), (170, 70)), text("0", 54, value_colour)))
    return ui(prefix, name, rect((0.5, 0.5), (x, 0), (270, 170)), image(PANEL_LIGHT, "shape_panel"), children=kids)


def figures(prefix, items):
    """The row of figures in the middle of a panel, spread evenly."""
    step = 290
    first = -step * (len(items) - 1) / 2
    tiles = [tile(f"{prefix}_{key}", name, first + i * step, caption, value_id, icon, colour)
             for i, (key, name, caption, value_id, icon, colour) in enumerate(items)]
    return ui(f"{prefix}_figures", "Figures", rect((0.5, 0.5), (0, -20), (290 * len(items), 170)), children=tiles)


def result_panel(oid, name, title, title_colour, subtitle, items, buttons, first, stars):
    kids = [
        ui(f"{oid}_title", "Title", rect((0.5, 1), (0, -80), (1100, 96)), text(title, 76, title_colour)),
        ui(f"{oid}_subtitle", "Subtitle", rect((0.5, 1), (0, -240 if stars else -165), (1100, 44)),
           text(subtitle, 28, MUTED)),
        figures(oid, items),
    ]
    if stars:
        kids.append(ui(f"{oid}_stars", "Stars", rect((0.5, 1), (0, -170), (300, 80)), children=[
            ui(f"{oid}_star{k}", f"Star{k + 1}", rect((0.5, 0.5), (-96 + 96 * k, 10 if k == 1 else 0), (76, 76)),
               image(BRAND, "icon_star")) for k in range(3)]))
    kids += buttons
    # Clear, so the screen's rails show through; it still takes the touches that miss a button.
    return ui(oid, name, rect(stretch=True), image(NIGHT, alpha=0.0, raycast=True),
              comp("NavigationScope", onCancel=[results_call("gotoHome")], firstSelected=ref(first)),
              children=kids, active=False)


def rails(oid, y):
    """A line of rails on ties across the foot of the screen."""
    ties = [ui(f"{oid}_tie{i}", "Tie", rect((0.5, 0.5), (-630 + i * 60, 0), (22, 40)), image((0.32, 0.24, 0.18)))
            for i in range(22)]
    rails_ = [ui(f"{oid}_rail{k}", "Rail", rect((0.5, 0.5), (0, dy), (1280, 7)), image(MUTED)) for k, dy in
              enumerate((-11, 11))]
    return ui(oid, "Rails", rect((0.5, 0), (0, y), (1280, 40)), children=ties + rails_)


def result():
    home_lc = button("lc_home", "HomeButton", (0.5, 0), (-330, 140), (240, 100), "HOME", PANEL_LIGHT,
                     [results_call("gotoHome")])
    retry_lc = button("lc_retry", "RetryButton", (0.5, 0), (-50, 140), (240, 100), "RETRY", PANEL_LIGHT,
                      [results_call("Retry"), results_call("showAdLC")])
    next_lc = button("lc_next", "NextButton", (0.5, 0), (270, 140), (320, 112), "NEXT LEVEL", GREEN,
                     [results_call("Next"), results_call("showAdLC")], font=38, icon="icon_play")
    more = button("lc_more", "MoreGamesButton", (1, 1), (-150, -60), (240, 88), "MORE GAMES", PANEL,
                  [results_call("MoreGames")], font=24)
    complete = result_panel(
        "lcpanel", "LCPanel", "LEVEL COMPLETE", BRAND, "Every passenger is off at the terminus.",
        [("reward", "Reward", "REWARD", "lc_reward", "icon_coin", BRAND),
         ("xp", "Points", "POINTS", "lc_xp", None, CREAM),
         ("distance", "Distance", "DISTANCE", "lc_distance", None, CREAM),
         ("coins", "Coins", "YOUR COINS", "lc_coins", "icon_coin", CREAM)],
        [home_lc, retry_lc, next_lc, more], first="lc_next", stars=True)
    home_lf = button("lf_home", "HomeButton", (0.5, 0), (-150, 140), (260, 100), "HOME", PANEL_LIGHT,
                     [results_call("gotoHome")])
    retry_lf = button("lf_retry", "RetryButton", (0.5, 0), (170, 140), (320, 112), "TRY AGAIN", GREEN,
                      [results_call("Retry"), results_call("showAdLF")], font=38, icon="icon_play")
    failed = result_panel(
        "lfpanel", "LFPanel", "LEVEL FAILED", RED, "The train did not make it to the terminus.",
        [("reward", "Reward", "REWARD ON OFFER", "lf_reward", "icon_coin", BRAND),
         ("distance", "Distance", "DISTANCE", "lf_distance", None, CREAM),
         ("coins", "Coins", "YOUR COINS", "lf_coins", "icon_coin", CREAM)],
        [home_lf, retry_lf], first="lf_retry", stars=False)
    cover = ui("result_loading", "LoadingPanel", rect(stretch=True), image(NIGHT, raycast=True),
               comp("NavigationScope"), active=False, children=[
                   ui("result_spinner", "Spinner", rect((0.5, 0.5), (0, 50), (120, 120)),
                      image(BRAND, "ring", fillMethod="Radial360", fillAmount=0.72),
                      comp("Turntable", degreesPerSecond=-300.0, axis=[0, 0, 1])),
                   ui("result_loading_text", "Text", rect((0.5, 0.5), (0, -60), (600, 70)), text("LOADING...", 44)),
               ])
    return {
        "comment": "Result: generated by tools/frontend_scenes.py; do not edit by hand. Results reads the last "
                   "level's outcome, pays its reward from RewardMoney, unlocks the next level and shows one panel.",
        "objects": [
            camera(),
            obj("results", "Results", [comp(
                "Results", LCPanel=ref("lcpanel"), LFPanel=ref("lfpanel"), RewardMoney=REWARD_MONEY,
                LC_RewardText=ref("lc_reward"), LC_LevelXpText=ref("lc_xp"), LC_TotalCoinsText=ref("lc_coins"),
                DistanceText=ref("lc_distance"), LF_RewardText=ref("lf_reward"), LF_TotalCoinsText=ref("lf_coins"),
                LF_DistanceText=ref("lf_distance"), LoadingPanel=ref("result_loading"),
                MoreGamesAddress=MORE_GAMES_ADDRESS)]),
            canvas("result_canvas", "ResultCanvas", [
                ui("result_background", "Background", rect(stretch=True), image(NIGHT)),
                rails("result_rails", 24),
                complete,
                failed,
                cover,
            ]),
        ],
    }


BUILDERS = {"Splash": lambda: splash(), "Loading": lambda: loading(), "Result": lambda: result()}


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
