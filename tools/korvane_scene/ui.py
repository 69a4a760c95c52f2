"""Interface elements for a scene's canvas: rect transforms, images, labels and buttons."""

from .objects import comp, obj


def rt(anchor=(0.5, 0.5), pos=(0, 0), size=(100, 100), pivot=None, stretch=False):
    """A RectTransform anchored at one point of its parent, or stretched over all of it."""
    if stretch:
        return comp("RectTransform", anchorMin=[0, 0], anchorMax=[1, 1], sizeDelta=[0, 0], anchoredPosition=[0, 0])
    f = {"anchorMin": list(anchor), "anchorMax": list(anchor), "anchoredPosition": list(pos), "sizeDelta": list(size)}
    if pivot is not None:
        f["pivot"] = list(pivot)
    return comp("RectTransform", **f)


def image(colour, sprite=None, alpha=1.0, raycast=True):
    f = {"color": list(colour) + [alpha]}
    if sprite:
        f["sprite"] = sprite
    if not raycast:
        f["raycastTarget"] = False
    return comp("Image", **f)


def label(text, size=28, colour=(1, 1, 1), align=4):
    # labels never take touches, so the button or slider under them gets the press
    return comp("Text", text=text, fontSize=size, color=list(colour) + [1.0], alignment=align, raycastTarget=False)


def ui(oid, name, rect, *components, children=(), active=None):
    return obj(oid, name, components=[rect] + list(components), children=children, active=active)


def button(oid, name, anchor, pos, size, text, colour, on_click, sprite="rounded", text_size=24, active=None):
    return ui(oid, name, rt(anchor, pos, size), image(colour, sprite), comp("Button", onClick=on_click),
              children=[ui(oid + "_label", "Label", rt(stretch=True), label(text, text_size))], active=active)


def hold_button(oid, name, anchor, pos, size, text, colour, down, up, sprite="circle"):
    """A button that acts while held: `down` calls on press, `up` calls on release."""
    return ui(oid, name, rt(anchor, pos, size), image(colour, sprite), comp("EventTrigger", onPointerDown=down, onPointerUp=up),
              children=[ui(oid + "_label", "Label", rt(stretch=True), label(text, 22))])
