"""Korvane Rail menu builder, its parts: the look of the menus and the scene objects they are made of
(interface elements in 1280 x 720 reference units, and the showroom models), as scene-file JSON."""

from korvane_scene.objects import call, comp, obj, ref

MIN_TOUCH = 88  # reference units: the smallest side of anything the player taps


# ---------------------------------------------------------------- look

BG = (0.055, 0.075, 0.12)
TOPBAR = (0.035, 0.05, 0.085)
PANEL = (0.11, 0.145, 0.22)
PANEL_LIGHT = (0.19, 0.24, 0.35)
ACCENT = (1.0, 0.74, 0.2)
GREEN = (0.2, 0.68, 0.36)
RED = (0.78, 0.25, 0.22)
WHITE = (1.0, 1.0, 1.0)
MUTED = (0.7, 0.77, 0.88)
DARK_TEXT = (0.07, 0.08, 0.12)
LEFT, CENTRE, RIGHT = 3, 4, 5  # TextAnchor: MiddleLeft, MiddleCenter, MiddleRight


# ---------------------------------------------------------------- scene objects


def mm(op, argument=None):
    return call("menumanager", "MenuManager", op, argument)


def rgba(colour, alpha=1.0):
    return [round(c, 4) for c in colour] + [alpha]


def rt(pos=(0, 0), size=(100, 100), anchor=(0.5, 0.5), pivot=None, stretch=False, inset=0):
    if stretch:
        return comp("RectTransform", anchorMin=[0, 0], anchorMax=[1, 1], sizeDelta=[-2 * inset, -2 * inset],
                    anchoredPosition=[0, 0])
    f = {"anchorMin": list(anchor), "anchorMax": list(anchor), "anchoredPosition": list(pos), "sizeDelta": list(size)}
    if pivot is not None:
        f["pivot"] = list(pivot)
    return comp("RectTransform", **f)


def image(colour, sprite=None, alpha=1.0, raycast=True, **extra):
    f = {"color": rgba(colour, alpha)}
    if sprite:
        f["sprite"] = sprite
    if not raycast:
        f["raycastTarget"] = False
    f.update(extra)
    return comp("Image", **f)


def label(text, size=32, colour=WHITE, align=CENTRE):
    return comp("Text", text=text, fontSize=size, color=rgba(colour), alignment=align, raycastTarget=False)


def ui(oid, name, rect, *components, children=(), active=None):
    return obj(oid, name, components=[rect] + list(components), children=children, active=active)


def text(oid, name, pos, size, words, font=32, colour=WHITE, align=CENTRE, anchor=(0.5, 0.5), pivot=None):
    return ui(oid, name, rt(pos, size, anchor, pivot), label(words, font, colour, align))


def icon(oid, sprite, pos, size, colour=WHITE, name="Icon", anchor=(0.5, 0.5)):
    return ui(oid, name, rt(pos, (size, size), anchor), image(colour, sprite, raycast=False))


def button(oid, name, pos, size, words, colour, on_click, icon_sprite=None, font=34, text_colour=WHITE,
           shape="shape_pill", anchor=(0.5, 0.5), active=None):
    assert min(size) >= MIN_TOUCH, f"{name} is smaller than a finger: {size}"
    kids = []
    if icon_sprite:
        side = round(size[1] * 0.5)
        at = (-size[0] / 2 + size[1] * 0.55, 0) if words else (0, 0)
        kids.append(icon(oid + "_icon", icon_sprite, at, side, text_colour))
    if words:
        shift = size[1] * 0.3 if icon_sprite else 0
        kids.append(text(oid + "_label", "Label", (shift, 0), (size[0] - 2 * shift - 20, size[1]), words, font, text_colour))
    return ui(oid, name, rt(pos, size, anchor), image(colour, shape), comp("Button", onClick=on_click),
              children=kids, active=active)


def round_button(oid, name, pos, sprite, on_click, side=104, colour=PANEL_LIGHT, anchor=(0.5, 0.5)):
    return button(oid, name, pos, (side, side), "", colour, on_click, icon_sprite=sprite, shape="shape_panel",
                  anchor=anchor)


def top_bar(prefix, title, money_id=None, back=True):
    kids = []
    if back:
        kids.append(round_button(prefix + "_back", "BackButton", (66, -55), "icon_left", [mm("Back")], side=92,
                                 anchor=(0, 1)))
    kids.append(text(prefix + "_title", "Title", (130 if back else 40, -55), (760, 70), title, 44, WHITE, LEFT,
                     anchor=(0, 1), pivot=(0, 0.5)))
    if money_id:
        kids.append(ui(prefix + "_coins", "Coins", rt((-36, -55), (250, 76), (1, 1), (1, 0.5)),
                       image(PANEL, "shape_pill", raycast=False), children=[
                           icon(prefix + "_coinicon", "icon_coin", (44, 0), 54, ACCENT, anchor=(0, 0.5)),
                           ui(money_id, "Amount", rt((-26, 0), (160, 60), (1, 0.5), (1, 0.5)),
                              label("0", 36, WHITE, RIGHT)),
                       ]))
    bar = ui(prefix + "_topbar", "TopBar", rt((0, 0), (0, 110), (0, 1), (0.5, 1)), image(TOPBAR, alpha=0.94),
             children=kids)
    # The bar stretches across the top.
    bar["components"][0]["fields"]["anchorMax"] = [1, 1]
    return bar


def scope(on_cancel, first=None, left=None, right=None, pointer_only=()):
    f = {"onCancel": on_cancel}
    if pointer_only:
        f["pointerOnly"] = [ref(i) for i in pointer_only]
    if first:
        f["firstSelected"] = ref(first)
    if left:
        f["onLeft"] = left
    if right:
        f["onRight"] = right
    return comp("NavigationScope", **f)


def entrance(**groups):
    return comp("PageEntrance", **{k: [ref(i) for i in v] for k, v in groups.items()})


def page(oid, name, background, components, children):
    return ui(oid, name, rt(stretch=True), background, *components, children=children, active=False)


def rails_strip(prefix, y, right=1.0):
    """Two rails on their ties across a page, from its left edge to `right` (a fraction of its width)."""
    ties = round(22 * right)
    kids = [ui(f"{prefix}_tie{i}", "Tie", rt((-30 * ties + 30 + i * 60, 0), (22, 46)),
               image((0.32, 0.24, 0.18), raycast=False)) for i in range(ties)]
    kids += [ui(f"{prefix}_rail{k}", "Rail", rt((0, dy), (0, 8), (0, 0.5)), image((0.62, 0.64, 0.68), raycast=False))
             for k, dy in enumerate((-12, 12))]
    for r in kids[-2:]:
        r["components"][0]["fields"]["anchorMax"] = [1, 0.5]
    strip = ui(prefix + "_rails", "Rails", rt((0, y), (0, 46), (0, 0.5)), children=kids)
    strip["components"][0]["fields"]["anchorMax"] = [right, 0.5]
    return strip


# ---------------------------------------------------------------- showroom models


def showroom(oid, name, models):
    floor = [
        obj(f"{oid}_floor", "Floor", (0, -0.05, 0), scale=(4.9, 0.1, 4.9),
            components=[comp("MeshFilter", mesh="cylinder"), comp("MeshRenderer", color=rgba((0.16, 0.19, 0.26)))]),
        obj(f"{oid}_edge", "Edge", (0, -0.08, 0), scale=(5.1, 0.06, 5.1),
            components=[comp("MeshFilter", mesh="cylinder"), comp("MeshRenderer", color=rgba((0.62, 0.46, 0.16)))]),
    ]
    track = [obj(f"{oid}_rail{k}", "Rail", (x, 0.07, 0), scale=(0.06, 0.08, 4.7),
                 components=[comp("MeshFilter", mesh="box"), comp("MeshRenderer", color=rgba((0.6, 0.62, 0.66)))])
             for k, x in enumerate((-0.36, 0.36))]
    track += [obj(f"{oid}_tie{i}", "Tie", (0, 0.02, -2.2 + i * 0.55), scale=(1.1, 0.06, 0.22),
                  components=[comp("MeshFilter", mesh="box"), comp("MeshRenderer", color=rgba((0.3, 0.22, 0.16)))])
              for i in range(9)]
    return obj(oid, name, (-2.1, 0, 0), rot=(0, 35, 0), active=False,
               components=[comp("Turntable", degreesPerSecond=22.0)], children=floor + track + models)
