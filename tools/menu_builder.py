#!/usr/bin/env python3
"""Korvane Rail menu builder: writes the menu scene "Menu".

    python3 tools/menu_builder.py -o assets/scenes/Menu.json [--check]

The scene holds the MenuManager with its pages (main menu, train selection, level selection, store,
settings, the exit page and car selection, in that order of AllMenus), the loading cover, and the
showrooms the train and car pages turn their models in. Laid out for a 1280 x 720 landscape screen and
scaled to any other; every button is at least 88 units on each side. The showrooms turn the models of
the levels' own trains and cars (tools/korvane_scene/trains.py).
"""

import argparse
import os
import sys

from korvane_scene import trains
from korvane_scene.output import write_or_check
from level_builder import RouteError, parse_route, point_at
from menu_parts import (ACCENT, BG, DARK_TEXT, GREEN, LEFT, MUTED, PANEL, PANEL_LIGHT, RED, RIGHT, WHITE, button,
                        call, comp, entrance, icon, image, label, mm, obj, page, rails_strip, ref,
                        rgba, round_button, rt, scope, showroom, text, top_bar, ui)


HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

LEVELS = 20
TRAINS = 20
CARS = 5

# Addresses the menus open (settings of the scene, not of the code).
MORE_GAMES = "market://search?q=pub:Korvane"
PRIVACY = "https://korvane.example/rail/privacy"
WEBSITE = "https://korvane.example/rail"

# ---------------------------------------------------------------- catalogue

# The fleet and the cars are the levels' own (tools/korvane_scene/trains.py).
FLEET = trains.fleet()
CAR_TABLE = [(name, seats, weight, price, colour) for name, seats, weight, price, colour, _ in trains.COACHES]
UNBUYABLE_CAR = 2

LEVELS_DIR = os.path.join(ROOT, "assets", "levels")
# A driven 60 is 3.6 scene units a second, so one unit is 60 km/h over 3.6 units: about 4.63 m.
METRES_PER_UNIT = 60.0 / 3.6 / 3.6
PLAN_DOTS = 28  # dots drawn along the line in a card's picture
SKIES = [(0.45, 0.65, 0.9), (0.95, 0.62, 0.35), (0.35, 0.45, 0.7), (0.6, 0.78, 0.85)]
GROUNDS = [(0.3, 0.55, 0.28), (0.55, 0.5, 0.3), (0.85, 0.88, 0.92), (0.62, 0.5, 0.32)]


def level_info(n):
    """What a level's card shows, read from its route file; None for a level not built yet."""
    path = os.path.join(LEVELS_DIR, f"Level{n}.route")
    if not os.path.exists(path):
        return None
    with open(path, encoding="utf-8") as f:
        try:
            route = parse_route(f.read(), path)
        except RouteError as e:
            raise ValueError(str(e)) from None
    plan = [point_at(route, route.length * i / (PLAN_DOTS - 1)).pos for i in range(PLAN_DOTS)]
    stops = [point_at(route, s["distance"]).pos for s in route.stations]
    return {"title": route.title or f"Level {n}", "km": route.length * METRES_PER_UNIT / 1000.0,
            "stations": len(route.stations), "plan": plan, "stops": stops}


def plan_to_picture(points, width, height):
    """Fits plan positions (x across, z along the line) into a width x height box, z to the right."""
    xs, zs = [p[0] for p in points], [p[2] for p in points]
    span = max(max(zs) - min(zs), (max(xs) - min(xs)) * width / height, 1.0)
    cx, cz = (max(xs) + min(xs)) / 2, (max(zs) + min(zs)) / 2
    k = width / span
    return lambda p: (round((p[2] - cz) * k, 1), round((p[0] - cx) * -k, 1))


# ---------------------------------------------------------------- pages


def main_page():
    stack_x, w, h = 300, 420, 100
    buttons = [
        button("main_play", "PlayButton", (stack_x, 150), (w, h + 10), "PLAY", GREEN, [mm("ShowMenu", 1), mm("ShowAd")],
               "icon_play", font=42),
        button("main_cars", "CarsButton", (stack_x, 30), (w, h), "CARS", PANEL_LIGHT, [mm("ShowMenu", 6)]),
        button("main_store", "StoreButton", (stack_x, -85), (w, h), "COINS", PANEL_LIGHT, [mm("ShowMenu", 3)], "icon_coin"),
        button("main_settings", "SettingsButton", (stack_x, -200), (w, h), "SETTINGS", PANEL_LIGHT, [mm("ShowMenu", 4)],
               "icon_gear"),
        button("main_moregames", "MoreGamesButton", (stack_x - 107, -310), (206, 88), "MORE GAMES", PANEL, [mm("MoreGames")],
               font=24),
        button("main_exit", "ExitButton", (stack_x + 107, -310), (206, 88), "EXIT", RED, [mm("showExit", True)], font=28),
    ]
    title = ui("main_title", "TitleBlock", rt((-290, 90), (560, 300)), children=[
        text("main_name1", "Korvane", (0, 80), (560, 120), "KORVANE", 104, WHITE),
        text("main_name2", "Rail", (0, -30), (560, 120), "RAIL", 104, ACCENT),
        text("main_tag", "Tagline", (0, -125), (560, 50), "Drive the line. Stop on the mark.", 28, MUTED),
    ])
    coins = ui("main_coins", "Coins", rt((-36, -50), (250, 76), (1, 1), (1, 0.5)), image(PANEL, "shape_pill", raycast=False),
               children=[
                   icon("main_coinicon", "icon_coin", (44, 0), 54, ACCENT, anchor=(0, 0.5)),
                   ui("main_money", "Amount", rt((-26, 0), (160, 60), (1, 0.5), (1, 0.5)), label("0", 36, WHITE, RIGHT)),
               ])
    return page("mainmenu", "MainMenu", image(BG), [
        scope([mm("showExit", True)], first="main_play"),
        entrance(fromLeft=["main_title"], fromRight=[b["id"] for b in buttons[:4]], fromBottom=["main_moregames", "main_exit"],
                 fromTop=["main_coins"]),
    ], [rails_strip("main", -150, 0.52), title, coins] + buttons)


def selection_page(kind, oid, name, title, entries, screen_type, prices_field, buy_op, play_calls, play_words,
                   showroom_id, placeholder_words):
    """The train or car page: showroom arrows, data sheets, price, buy and play."""
    p = kind
    sheets = []
    for n, e in enumerate(entries, 1):
        rows = [text(f"{p}sheet{n}_name", "Name", (0, 112), (360, 60), e["name"], 38, ACCENT)]
        for k, (what, value) in enumerate(e["rows"]):
            y = 40 - k * 62
            rows.append(text(f"{p}sheet{n}_k{k}", what.title(), (-165, y), (200, 50), what, 24, MUTED, LEFT, pivot=(0, 0.5)))
            rows.append(text(f"{p}sheet{n}_v{k}", what.title() + "Value", (165, y), (200, 50), value, 30, WHITE, RIGHT,
                             pivot=(1, 0.5)))
        sheets.append(ui(f"{p}sheet{n}", f"Sheet ({n})", rt((0, 0), (380, 330)), image(PANEL, "shape_panel", alpha=0.92,
                                                                                     raycast=False),
                        children=rows, active=False))
    sheet_block = ui(f"{p}_sheets", "Sheets", rt((400, 60), (380, 330)), children=sheets)
    money = f"{p}_money"
    price = ui(f"{p}_price", "PricePatch", rt((0, 58), (300, 64)), image(PANEL, "shape_pill", raycast=False), active=False,
               children=[icon(f"{p}_priceicon", "icon_coin", (38, 0), 46, ACCENT, anchor=(0, 0.5)),
                         ui(f"{p}_pricetext", "Price", rt((20, 0), (200, 56)), label("0", 34, WHITE))])
    buy = button(f"{p}_buy", "BuyButton", (0, -38), (380, 96), "BUY", ACCENT, [call(oid, screen_type, buy_op)],
                 text_colour=DARK_TEXT, font=38, active=False)
    play = button(f"{p}_play", "PlayButton", (0, -10), (380, 116), play_words, GREEN, play_calls, "icon_play", font=40,
                  active=False)
    actions = ui(f"{p}_actions", "Actions", rt((400, -200), (380, 200)), children=[price, buy, play])
    prev = round_button(f"{p}_prev", "PreviousButton", (-560, 40), "icon_left",
                        [call(oid, screen_type, "UpdateIndex", False)], side=104)
    nxt = round_button(f"{p}_next", "NextButton", (160, 40), "icon_right", [call(oid, screen_type, "UpdateIndex", True)],
                       side=104)
    lock = ui(f"{p}_lock", "Lock", rt((-200, 200), (230, 72)), image(RED, "shape_pill", alpha=0.92, raycast=False),
              active=False, children=[icon(f"{p}_lockicon", "icon_lock", (36, 0), 44, WHITE, anchor=(0, 0.5)),
                                      text(f"{p}_locktext", "Text", (24, 0), (150, 60), "LOCKED", 28)])
    holder = ui(f"{p}_placeholder", "Placeholder", rt((-200, 40), (480, 220)), image(PANEL, "shape_wide", alpha=0.92,
                                                                                      raycast=False),
                active=False, children=[
                    text(f"{p}_ph_title", "Title", (0, 45), (440, 60), "NOT IN SERVICE YET", 36, ACCENT),
                    text(f"{p}_ph_line1", "Line1", (0, -20), (440, 44), placeholder_words[0], 26, MUTED),
                    text(f"{p}_ph_line2", "Line2", (0, -60), (440, 44), placeholder_words[1], 26, MUTED),
                ])
    rope = ui(f"{p}_rope", "Rope", rt((-200, -215), (520, 40)), children=[
        ui(f"{p}_rope_line", "Line", rt((0, 4), (480, 6)), image(ACCENT, alpha=0.8, raycast=False)),
        ui(f"{p}_rope_post0", "Post", rt((-240, 0), (14, 40)), image((0.75, 0.6, 0.3), raycast=False)),
        ui(f"{p}_rope_post1", "Post", rt((240, 0), (14, 40)), image((0.75, 0.6, 0.3), raycast=False)),
    ])
    index = text(f"{p}_index", "Index", (-200, -270), (240, 50), "1 / " + str(len(entries)), 30, MUTED)
    fields = {
        "AllCars": [ref(e["model"]) if e["model"] else None for e in entries],
        "AllSpecs": [ref(s["id"]) for s in sheets],
        "PricePatch": ref(price["id"]),
        "PriceText": ref(f"{p}_pricetext"),
        "MoneyAvail": ref(money),
        "BuyButton": ref(buy["id"]),
        "PlayButton": ref(play["id"]),
        "Lock": ref(lock["id"]),
        prices_field: [e["price"] for e in entries],
        "RopeObj": ref(rope["id"]),
        "Placeholder": ref(holder["id"]),
        "Showroom": ref(showroom_id),
        "IndexText": ref(index["id"]),
    }
    return page(oid, name, image(BG, alpha=0.0), [
        comp(screen_type, **fields),
        scope([mm("Back")], first=actions["id"], left=[call(oid, screen_type, "UpdateIndex", False)],
              right=[call(oid, screen_type, "UpdateIndex", True)], pointer_only=[prev["id"], nxt["id"]]),
        entrance(fromTop=[f"{p}_topbar"], fromRight=[sheet_block["id"]], fromBottom=[actions["id"]],
                 popIn=[prev["id"], nxt["id"]]),
    ], [top_bar(p, title, money), sheet_block, actions, prev, nxt, lock, holder, rope, index])


def level_card(n):
    sky, ground = SKIES[(n - 1) % len(SKIES)], GROUNDS[(n - 1) // 5 % len(GROUNDS)]
    info = level_info(n)
    c = f"card{n}"
    # The picture: sky, sun and hills behind the plan of the line, its stations marked.
    # Everything inside the picture's own rectangle: the interface draws without clipping.
    scenery = [
        ui(f"{c}_sun", "Sun", rt((120 - (n * 37) % 240, 50), (56, 56)), image((1.0, 0.92, 0.6), "circle", raycast=False)),
        ui(f"{c}_hill0", "Hill", rt((-80, -30), (200, 120)), image([g * 0.8 for g in ground], "circle", raycast=False)),
        ui(f"{c}_hill1", "Hill", rt((95, -40), (180, 100)), image([g * 0.9 for g in ground], "circle", raycast=False)),
        ui(f"{c}_ground", "Ground", rt((0, -70), (380, 60)), image(ground, raycast=False)),
    ]
    plan = []
    if info:
        at = plan_to_picture(info["plan"], 330, 150)
        plan = [ui(f"{c}_line{i}", "Line", rt(at(p), (9, 9)), image((0.95, 0.95, 0.97), "circle", raycast=False))
                for i, p in enumerate(info["plan"])]
        plan += [ui(f"{c}_stop{i}", "Station", rt(at(p), (18, 18)), image(ACCENT, raycast=False))
                 for i, p in enumerate(info["stops"])]
    picture = ui(f"{c}_picture", "Picture", rt((0, 20), (380, 200)), image(sky, raycast=False), children=scenery + plan)
    stars = [icon(f"{c}_star{k}", "icon_star", (-70 + 70 * k, -180), 52, ACCENT, name=f"Star{k + 1}") for k in range(3)]
    for s in stars:
        s["active"] = False
    lock = ui(f"{c}_lock", "Lock", rt((0, 20), (380, 200)), image((0, 0, 0), alpha=0.6, raycast=False), children=[
        icon(f"{c}_lockicon", "icon_lock", (0, 22), 96, WHITE),
        text(f"{c}_locktext", "Text", (0, -58), (300, 44), "LOCKED", 30),
    ])
    soon = ui(f"{c}_soon", "ComingSoon", rt((0, 20), (380, 74)), image(ACCENT, raycast=False), active=False,
              children=[text(f"{c}_soontext", "Text", (0, 0), (360, 60), "COMING SOON", 36, DARK_TEXT)])
    title = info["title"] if info else ""
    facts = f"{info['km']:.1f} km, {info['stations']} stations" if info else ""
    return ui(c, f"Level ({n})", rt((0, 0), (440, 440)), image(PANEL, "shape_panel"),
              comp("LevelButton", LevelText=ref(f"{c}_title"), Lock=ref(lock["id"]), Stars=[ref(s["id"]) for s in stars],
                   LevelToLoad=n, ComingSoon=ref(soon["id"])),
              active=False, children=[
                  text(f"{c}_title", "LevelText", (0, 172), (400, 64), f"LEVEL {n}", 46, WHITE),
                  picture,
                  text(f"{c}_name", "RouteName", (0, -104), (400, 40), title, 28, MUTED),
                  text(f"{c}_facts", "RouteFacts", (0, -140), (400, 30), facts, 22, MUTED),
                  lock, soon,
              ] + stars)


def level_page():
    cards = [level_card(n) for n in range(1, LEVELS + 1)]
    deck = ui("level_cards", "Cards", rt((0, -35), (440, 440)), children=cards)
    prev = round_button("level_prev", "PreviousButton", (-340, -35), "icon_left",
                        [call("levelselection", "LevelSelection", "ChangeLevel", -1)], side=110)
    nxt = round_button("level_next", "NextButton", (340, -35), "icon_right",
                       [call("levelselection", "LevelSelection", "ChangeLevel", 1)], side=110)
    hint = text("level_hint", "Hint", (0, -288), (900, 40), "Tap a card to drive it. Finish a level to open the next.",
                24, MUTED)
    return page("levelselection", "LevelSelection", image(BG), [
        comp("LevelSelection", Levels=[ref(c["id"]) for c in cards]),
        scope([mm("Back")], first="level_cards", left=[call("levelselection", "LevelSelection", "ChangeLevel", -1)],
              right=[call("levelselection", "LevelSelection", "ChangeLevel", 1)], pointer_only=["level_prev", "level_next"]),
        entrance(fromTop=["level_topbar"], popIn=["level_cards", "level_prev", "level_next"]),
    ], [rails_strip("level", -332), top_bar("level", "CHOOSE A LEVEL"), deck, prev, nxt, hint])


def store_page():
    panel = ui("store_panel", "Panel", rt((0, 70), (900, 300)), image(PANEL, "shape_wide", raycast=False), children=[
        icon("store_bigcoin", "icon_coin", (-360, 85), 100, ACCENT),
        text("store_heading", "Heading", (60, 85), (660, 64), "COINS ARE EARNED, NOT SOLD", 38, ACCENT),
        text("store_line1", "Line1", (0, 10), (840, 44), "Finish a level to earn its coin reward:", 30, WHITE),
        text("store_line2", "Line2", (0, -32), (840, 44), "the results screen shows what each level pays.", 30, WHITE),
        text("store_line3", "Line3", (0, -84), (840, 44), "Spend your coins on new trains and cars.", 30, MUTED),
    ])
    reward = button("store_reward", "RewardButton", (0, -285), (520, 96), "WATCH AN AD: +100 COINS", ACCENT,
                    [call("store", "StorePage", "WatchAdForCoins")], "icon_play", font=30, text_colour=DARK_TEXT,
                    active=False)
    levels = button("store_levels", "PlayToEarnButton", (0, -170), (520, 96), "PLAY TO EARN", GREEN, [mm("ShowMenu", 2)],
                    "icon_play", font=34)
    return page("store", "Store", image(BG), [
        comp("StorePage", RewardCoins=100, RewardButton=ref(reward["id"]), MoneyAvail=ref("store_money")),
        scope([mm("Back")], first=levels["id"]),
        entrance(fromTop=["store_topbar"], popIn=["store_panel"], fromBottom=[reward["id"], levels["id"]]),
    ], [top_bar("store", "COIN STORE", "store_money"), panel, reward, levels])


def slider_row(prefix, what, y, icon_on, mute_op):
    """A mute button with its caption, and the volume slider under them: one column for the keys."""
    fill, handle = f"{prefix}_fill", f"{prefix}_handle"
    slider = ui(f"{prefix}_slider", f"{what.title()}Slider", rt((0, y - 100), (560, 88)), image(PANEL_LIGHT, "shape_pill"),
                comp("Slider", minValue=0.0, maxValue=1.0, value=1.0, fillRect=ref(fill), handleRect=ref(handle),
                     onValueChanged=[call("settings", "Settings", "UpdateAudioSettings")]),
                children=[
                    ui(f"{prefix}_fillarea", "Fill Area", rt(stretch=True, inset=10), children=[
                        ui(fill, "Fill", rt(stretch=True), image(ACCENT, "shape_pill", raycast=False))]),
                    ui(f"{prefix}_handlearea", "Handle Slide Area", rt(stretch=True), children=[
                        ui(handle, "Handle", rt(size=(80, -8)), image(WHITE, "circle", raycast=False))]),
                ])
    slider["children"][1]["components"][0]["fields"]["sizeDelta"] = [-80, 0]
    mute = ui(f"{prefix}_mute", f"{what.title()}Mute", rt((-230, y), (100, 100)), image(PANEL_LIGHT, "shape_panel"),
              comp("Button", onClick=[call("settings", "Settings", mute_op)]),
              children=[icon(f"{prefix}_muteicon", icon_on, (0, 0), 64, WHITE)])
    caption = text(f"{prefix}_caption", "Caption", (-150, y), (400, 60), what, 34, WHITE, LEFT, pivot=(0, 0.5))
    return caption, mute, slider


def settings_page():
    # Two columns: the sound on the left, the picture on the right; the links under both.
    music = slider_row("music", "MUSIC", 160, "icon_music", "Mute1")
    sound = slider_row("sound", "SOUND", -45, "icon_sound", "Mute")
    privacy = button("privacy", "PrivacyButton", (-225, -290), (420, 92), "PRIVACY POLICY", PANEL_LIGHT,
                     [call("settings", "Settings", "Prviacy")], font=30)
    website = button("website", "WebsiteButton", (225, -290), (420, 92), "GAME WEBSITE", PANEL_LIGHT,
                     [call("menumanager", "ModeSelection", "OpenLink", WEBSITE)], font=30)
    smooth = button("smoothedges", "AntiAliasingButton", (310, 135), (560, 88), "SMOOTH EDGES: AUTO", PANEL_LIGHT,
                    [call("settings", "Settings", "NextAntiAliasing")], font=30)
    scale = button("renderscale", "RenderScaleButton", (310, 15), (560, 88), "3D RESOLUTION: AUTO", PANEL_LIGHT,
                   [call("settings", "Settings", "NextRenderScale")], font=30)
    shadows = button("shadows", "ShadowsButton", (310, -105), (560, 88), "SHADOWS: AUTO", PANEL_LIGHT,
                     [call("settings", "Settings", "NextShadows")], font=30)
    rows = ui("settings_rows", "Rows", rt((-310, 0), (560, 720)), children=list(music) + list(sound))
    return page("settings", "Settings", image(BG), [
        comp("Settings", SoundSprites=["icon_sound_off", "icon_sound"], MusicSprites=["icon_music_off", "icon_music"],
             SoundButn=ref("sound_muteicon"), MusicButton=ref("music_muteicon"), MusicSlider=ref("music_slider"),
             SoundSlider=ref("sound_slider"), PrivacyUrl=PRIVACY, AntiAliasingLabel=ref("smoothedges_label"),
             RenderScaleLabel=ref("renderscale_label"), ShadowsLabel=ref("shadows_label")),
        scope([mm("Back")], first="music_slider"),
        entrance(fromTop=["settings_topbar"], fromBottom=["settings_rows", privacy["id"], website["id"], smooth["id"],
                                                          scale["id"], shadows["id"]]),
    ], [top_bar("settings", "SETTINGS"), rows, privacy, website, smooth, scale, shadows])


def exit_page():
    dialog = ui("exit_dialog", "Dialog", rt((0, 0), (640, 340)), image(PANEL, "shape_wide"), children=[
        text("exit_question", "Question", (0, 80), (600, 70), "LEAVE KORVANE RAIL?", 42, WHITE),
        text("exit_note", "Note", (0, 20), (600, 44), "Your progress is saved.", 28, MUTED),
        button("exit_stay", "StayButton", (-145, -90), (250, 100), "STAY", GREEN, [mm("showExit", False)]),
        button("exit_quit", "QuitButton", (145, -90), (250, 100), "QUIT", RED, [mm("quit")]),
    ])
    return page("exitpage", "ExitPage", image((0, 0, 0), alpha=0.7), [
        scope([mm("showExit", False)], first="exit_stay"),
        entrance(popIn=["exit_dialog"]),
    ], [dialog])


def loading_panel():
    spinner = ui("loading_spinner", "Spinner", rt((0, 40), (120, 120)),
                 image(ACCENT, "ring", raycast=False, fillMethod="Radial360", fillAmount=0.72),
                 comp("Turntable", degreesPerSecond=-300.0, axis=[0, 0, 1]))
    return ui("loadingpanel", "LoadingPanel", rt(stretch=True), image(BG), comp("NavigationScope"), active=False,
              children=[spinner, text("loading_text", "Text", (0, -70), (600, 70), "LOADING...", 44, WHITE)])


# ---------------------------------------------------------------- the scene


def train_entries():
    out = []
    for t in FLEET:
        out.append({"name": t["name"].upper(), "model": f"trainmodel{t['number']}", "price": t["price"],
                    "rows": [("TOP SPEED", f"{t['top_speed']} km/h"), ("POWER", f"{t['power']} kW"), ("CARS", str(t["cars"]))]})
    return out


def car_entries():
    out = []
    for n, (name, seats, weight, price, _) in enumerate(CAR_TABLE, 1):
        sale = "NOT FOR SALE" if n == UNBUYABLE_CAR else ("INCLUDED" if price == 0 else f"{price} coins")
        out.append({"name": name.upper(), "model": f"carmodel{n}", "price": price,
                    "rows": [("SEATS", str(seats)), ("WEIGHT", f"{weight} t"), ("PRICE", sale)]})
    return out


def build_scene():
    train_list = train_entries()
    car_list = car_entries()
    train_models = [obj(f"trainmodel{t['number']}", f"TrainModel ({t['number']})", active=False,
                        children=trains.showroom_train(f"trainmodel{t['number']}", t)) for t in FLEET]
    car_models = [obj(f"carmodel{n}", f"CarModel ({n})", active=False, children=trains.showroom_coach(f"carmodel{n}", n))
                  for n in range(1, len(CAR_TABLE) + 1)]

    trains_page = selection_page("trains", "trainselection", "TrainSelection", "CHOOSE YOUR TRAIN", train_list,
                                 "TrainSelection", "TrainPrices", "BuyTrain",
                                 [call("trainselection", "TrainSelection", "GotoLevel"), mm("ShowMenu", 2)], "DRIVE",
                                 "trainshowroom", ("This train joins the line", "in a later update."))
    cars_page = selection_page("cars", "carselection", "CarSelection", "CHOOSE YOUR CAR", car_list, "CarSelection",
                               "CarPrices", "BuyCar", [call("carselection", "CarSelection", "GotoLevel")], "RIDE",
                               "carshowroom", ("This car joins the line", "in a later update."))
    pages = [main_page(), trains_page, level_page(), store_page(), settings_page(), exit_page(), cars_page]
    all_menus = [ref(p["id"]) for p in pages]  # 0..6 as MenuManager counts them
    # Drawn in this order: the exit page over whichever page it asks about, the cover over everything.
    canvas_children = [p for p in pages if p["id"] != "exitpage"] + [pages[5], loading_panel()]
    canvas = obj("canvas", "MenuCanvas", components=[
        comp("RectTransform"),
        # Expand: the whole 1280 x 720 layout stays on screen, from a 4:3 tablet to a 21:9 phone.
        comp("Canvas", renderMode=0, scaleMode=1, referenceResolution=[1280, 720], screenMatchMode="Expand"),
    ], children=canvas_children)

    manager = obj("menumanager", "MenuManager", components=[
        comp("MenuManager", LoadingPanel=ref("loadingpanel"), ExitPage=ref("exitpage"), MoneyAvail=ref("main_money"),
             AllMenus=all_menus, MoreGamesUrl=MORE_GAMES),
        comp("AudioSource", clip="menu_music", loop=True, volume=0.6, playOnAwake=True),
        comp("ModeSelection"),
    ])
    camera = obj("camera", "ShowroomCamera", (0, 2.1, -7.0), rot=(11, 0, 0), tag="MainCamera", components=[
        comp("Camera", fieldOfView=55.0, backgroundColor=rgba(BG)),
        comp("AudioListener"),
    ])
    light = obj("light", "Directional Light", (0, 10, 0), rot=(45, -35, 0), components=[comp("Light", intensity=1.05)])
    render = obj("render", "Render Settings", components=[comp("RenderSettings", ambientColor=[0.42, 0.44, 0.5, 1.0])])
    return {
        "comment": "Menu: generated by tools/menu_builder.py; do not edit by hand.",
        "objects": [manager, camera, light, render,
                    showroom("trainshowroom", "TrainShowroom", train_models),
                    showroom("carshowroom", "CarShowroom", car_models),
                    canvas],
    }


def check_ids(scene):
    seen = set()

    def walk(o):
        if o["id"] in seen:
            raise ValueError(f"two objects with the id {o['id']}")
        seen.add(o["id"])
        for c in o.get("children", []):
            walk(c)

    for o in scene["objects"]:
        walk(o)


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("-o", "--output", required=True, help="scene file to write")
    ap.add_argument("--check", action="store_true", help="only report whether the output is up to date")
    a = ap.parse_args(argv)
    try:
        scene = build_scene()
        check_ids(scene)
    except (OSError, ValueError) as e:
        print(f"menu_builder: {e}", file=sys.stderr)
        return 1
    if not write_or_check(a.output, scene, a.check):
        return 1
    if a.check:
        return 0
    print(f"{a.output}: {LEVELS} level cards, {TRAINS} trains, {CARS} cars")
    return 0


if __name__ == "__main__":
    sys.exit(main())
