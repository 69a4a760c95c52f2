"""The driving display of a level scene (a 1280 x 720 landscape canvas): throttle lever, brake, horn,
reverse, camera and pause buttons, the junction turn slider, the dashboard, the points, the door
buttons and the pause, crash and loading panels, wired to the level's GameManager."""

from korvane_scene import tutorial
from korvane_scene.objects import call, comp, obj, ref
from korvane_scene.ui import button, hold_button, image, label, rt, ui


def gm_call(op, argument=None):
    return call("gamemanager", "GameManager", op, argument)


def build_hud(route, roots, gm_fields):
    dark = (0.08, 0.1, 0.14)
    lever = ui("accel", "AccelSlider", rt((1, 0), (-90, 250), (70, 360)), image(dark, "rounded", 0.75),
               comp("Slider", minValue=0.0, maxValue=1.0, direction=2, fillRect=ref("accel_fill"), handleRect=ref("accel_handle")),
               children=[
                   ui("accel_fillarea", "Fill Area", rt(stretch=True), children=[
                       ui("accel_fill", "Fill", rt(stretch=True), image((0.2, 0.75, 0.35), "rounded", 0.9, raycast=False))]),
                   # The slider stretches its handle across the lever, so its width here is what it
                   # stands out beyond the lever: 96 across in all, clear of the buttons beside it.
                   ui("accel_handlearea", "Handle Slide Area", rt(stretch=True), children=[
                       ui("accel_handle", "Handle", rt(size=(26, 44)), image((0.92, 0.92, 0.92), "rounded"))]),
                   # Above the handle's highest position, so the knob never covers it.
                   ui("accel_caption", "Caption", rt((0.5, 1), (0, 42), (140, 30)), label("THROTTLE", 18)),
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
    # Below the banner ad the level shows across the top centre (320 x 50 at the ads' scale of 1.5).
    points = ui("xp", "Points", rt((0.5, 1), (0, -112), (220, 60)), image(dark, "rounded", 0.7), children=[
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
    helps, help_fields, chained = tutorial.panels(route)
    hud = obj("hud", "HUD", components=[
        comp("RectTransform"),
        comp("Canvas", renderMode=0, scaleMode=1, referenceResolution=[1280, 720], matchWidthOrHeight=0.5, sortingOrder=1),
    ], children=[controls, dashboard, points] + arrows + [note] + doors + helps + [pause, life, loading])
    roots.append(hud)
    gm = next(o for o in roots if o["id"] == "gamemanager")
    f = gm["components"][0]["fields"]
    f.update({
        "AccelSlider": ref("accel"), "SpeedText": ref("speedtext"), "XPText": ref("xptext"), "DistanceText": ref("distancetext"),
        "SpeedLimitText": ref("speedlimittext"), "NoteTextPop": ref("notetextpop"), "UIControlls": ref("uicontrols"),
        "DoorsButtons": [ref("opendoors"), ref("closedoors")], "LifePanel": ref("lifepanel"), "PausePanel": ref("pausepanel"),
        "LeftIndicator": ref("leftindicator"), "RightIndicator": ref("rightindicator"), "LoadingPanel": ref("loadingpanel"),
    })
    f.update(help_fields)
    # The desktop keys and the controller act through the controls they stand for.
    keys = next(c for c in gm["components"] if c["type"] == "DesktopControls")
    keys["fields"] = {
        "brakeButton": ref("brake"), "hornButton": ref("horn"), "reverseButton": ref("reverse"), "cameraButton": ref("camera"),
        "pauseButton": ref("pause"), "resumeButton": ref("resume"), "turnSlider": ref("turnslider"),
    }
    if chained:
        keys["fields"]["helpPanels"] = chained
