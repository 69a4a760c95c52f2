"""Scene file building blocks (format in assets/README.md): objects, components, references and
the persistent calls of buttons and event triggers. Numbers are rounded so that a file rebuilds
byte for byte."""

from .pose import Quat, vround


def obj(oid, name, pos=(0, 0, 0), rot=None, scale=None, components=(), children=(), tag=None, layer=None, active=None):
    """An object; `rot` is a Quat or Euler degrees [x, y, z]."""
    o = {"id": oid, "name": name}
    if tag:
        o["tag"] = tag
    if layer is not None:
        o["layer"] = layer
    if active is not None:
        o["active"] = active
    t = {"position": vround(pos)}
    if rot is not None:
        t["rotation"] = rot.json() if isinstance(rot, Quat) else vround(rot, 3)
    if scale is not None:
        t["scale"] = vround(scale)
    o["transform"] = t
    if components:
        o["components"] = list(components)
    if children:
        o["children"] = list(children)
    return o


def comp(type_name, **fields):
    c = {"type": type_name}
    if fields:
        c["fields"] = fields
    return c


def ref(oid):
    return {"ref": oid}


def call(target, component, operation, argument=None, dynamic=False):
    """One persistent call of an event: `operation` of `component` on the object `target`."""
    c = {"target": ref(target), "component": component, "operation": operation}
    if argument is not None:
        c["argument"] = argument
    if dynamic:
        c["dynamic"] = True
    return c


def visual(oid, name, mesh, colour, pos=(0, 0, 0), scale=(1, 1, 1), rot=None, unlit=False):
    """A coloured built-in mesh (box, sphere, cylinder, plane) with no collider."""
    r = comp("MeshRenderer", color=list(colour) + [1.0])
    if unlit:
        r["fields"]["unlit"] = True
    return obj(oid, name, pos, rot, scale, [comp("MeshFilter", mesh=mesh), r])
