#!/usr/bin/env python3
"""Writes assets/scenes/TrackDemo.json: a banked oval of curved and straight pieces, a switch on the
far straight thrown by tapping its lever, an end-stop siding off that switch, and a five-car train
driven round under a fixed overview camera.

    python3 tools/trackdemo_gen.py            # writes assets/scenes/TrackDemo.json
    python3 tools/trackdemo_gen.py -o FILE

Poses, objects and the cutting of arcs into pieces are the level builder's, so both tools place
track alike.
"""

import argparse
import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from korvane_scene import objects as so  # noqa: E402
from korvane_scene import pose as sp  # noqa: E402
from level_builder import arc_pieces  # noqa: E402

RADIUS = 40.0
STRAIGHT = 60.0
BANK = 8.0  # degrees of roll in the curves, outer rail high
CARS = 5
SIDING_ANGLE = 8.0  # the siding leaves the far straight at this angle, outward
SIDING_LENGTH = 25.0
CART_LENGTH = 2.2
CART_GAP = 0.35
CART_MASS = 20.0


def oval():
    """Route pieces in driving order as (start, end, length, strength, name)."""
    pose = sp.Pose()
    out = []

    def add(segs, name):
        nonlocal pose
        for i, (s, e, length, strength) in enumerate(segs):
            out.append((s, e, length, strength, f"{name}{i + 1}" if len(segs) > 1 else name))
            pose = e

    def curve(name):
        # right-hand turns bank with negative roll: the outer (left) rail rides higher
        add(arc_pieces(pose, RADIUS, 30.0, "right", 0.0, -BANK, None), name + "In")
        add(arc_pieces(pose, RADIUS, 120.0, "right", 0.0, -BANK, None), name)
        add(arc_pieces(pose, RADIUS, 30.0, "right", 0.0, 0.0, None), name + "Out")

    add(arc_pieces(pose, 0, STRAIGHT, "right", 0.0, 0.0, None), "Near")
    curve("NorthCurve")
    # the far straight: a run-in, the switch piece, and the run-out the switch normally feeds
    add(arc_pieces(pose, 0, 30.0, "right", 0.0, 0.0, None), "FarA")
    add(arc_pieces(pose, 0, 10.0, "right", 0.0, 0.0, None), "Switch")
    add(arc_pieces(pose, 0, 20.0, "right", 0.0, 0.0, None), "FarB")
    curve("SouthCurve")
    # close the loop exactly on the first piece's start
    s, e, length, strength, name = out[-1]
    out[-1] = (s, out[0][0].copy(), length, strength, name)
    return out


def piece_object(oid, name, start, end, strength, prev_id, next_id, end_stop=False, extra=(), brakes=None):
    pos, rot = sp.relative(start, end)
    fields = {
        "TrackIndex": -1,
        "endTransform": {"position": sp.vround(pos, 5), "rotation": rot.json()},
        "curveStartStrength": round(strength, 6),
        "curveEndStrength": round(strength, 6),
        "railMesh": "TrackRail",
        "tieMesh": "TrackTie",
        "tieInterval": 0.6,
        "outOfTrack": 2 if end_stop else 0,
        "acceleration": {"direction": 1},
    }
    if brakes:
        fields["brakes"] = brakes
    if prev_id:
        fields["_prevTrack"] = so.ref(prev_id)
    if next_id:
        fields["_nextTrack"] = so.ref(next_id)
    return so.obj(oid, name, start.pos, start.rotation(), components=[
        so.comp("Track", **fields),
        so.comp("MeshFilter"),
        so.comp("MeshRenderer", color=[0.45, 0.42, 0.40, 1.0]),
        so.comp("MeshCollider"),
        *extra,
    ])


def wheel(cid, k, x, z):
    wid = f"{cid}_wheel{k}"
    return so.obj(wid, "Wheel", (x, 0.2, z), components=[so.comp("WheelSpin", wheelRadius=0.2)], children=[
        so.visual(f"{wid}_disc", "Disc", "cylinder", [0.12, 0.12, 0.12], scale=(0.4, 0.04, 0.4), rot=[0, 0, 90]),
        so.visual(f"{wid}_spoke", "Spoke", "box", [0.8, 0.7, 0.2], pos=(0.05 if x > 0 else -0.05, 0, 0), scale=(0.02, 0.36, 0.06)),
    ])


def train(first_piece_id, route_start):
    children = []
    length, gap = CART_LENGTH, CART_GAP
    lead = 16.0
    colours = [[0.80, 0.18, 0.14], [0.85, 0.85, 0.82], [0.75, 0.78, 0.80], [0.85, 0.85, 0.82], [0.75, 0.78, 0.80]]
    for k in range(CARS):
        z = lead - k * (length + gap)
        cid = f"cart{k}"
        name = "Locomotive" if k == 0 else f"Car{k}"
        parts = [
            so.visual(f"{cid}_body", "Body", "box", colours[k], pos=(0, 0.62, 0), scale=(0.62, 0.7, length)),
            so.visual(f"{cid}_roof", "Roof", "box", [0.3, 0.3, 0.33], pos=(0, 1.0, 0), scale=(0.56, 0.08, length * 0.98)),
        ]
        parts += [wheel(cid, i, x, zz) for i, (x, zz) in enumerate([(0.33, 0.7), (-0.33, 0.7), (0.33, -0.7), (-0.33, -0.7)])]
        comps = [
            so.comp("Rigidbody", mass=CART_MASS, drag=0.3, angularDrag=0.05),
            so.comp("BoxCollider", center=[0, 0.62, 0], size=[0.62, 0.7, length]),
            so.comp("TrackCart", isFirstCart=k == 0, _currentTrack=so.ref(first_piece_id)),
        ]
        if k == 0:
            parts.append(so.visual(f"{cid}_lamp", "HeadLamp", "sphere", [1.0, 0.95, 0.7], pos=(0, 0.5, length / 2),
                                   scale=(0.14, 0.14, 0.05), unlit=True))
            comps += [
                so.comp("AudioSource", clip="rail", loop=True, playOnAwake=False, volume=0.6),
                so.comp("TrackCartSound", maxSpeed=60.0, clips=[{"clip": "rail", "referenceSpeedPercent": 0.8}]),
            ]
        pos = sp.vadd(route_start.pos, (0.0, 0.0, z))
        children.append(so.obj(cid, name, pos, [0, 0, 0], components=comps, children=parts))
    return so.obj("train", "DemoTrain", components=[so.comp("SteadyThrottle", Accel=1.0)], children=children)


def build():
    pieces = oval()
    n = len(pieces)
    ids = [f"track_{p[4]}" for p in pieces]
    sw = [p[4] for p in pieces].index("Switch")
    far_b = sw + 1

    # the siding starts where the switch can bend to: off to the outside, turned outward
    s_start, s_end = pieces[sw][0], pieces[sw][1]
    outward = sp.vscale(s_end.right(), -1.0)  # right-hand oval: outside is the left
    chord = pieces[sw][2]
    lateral = chord * math.sin(math.radians(SIDING_ANGLE) / 2.0)
    siding_start = sp.Pose(sp.vadd(s_end.pos, sp.vscale(outward, lateral)), s_end.yaw - SIDING_ANGLE)
    siding_end = sp.Pose(sp.vadd(siding_start.pos, sp.vscale(siding_start.forward(), SIDING_LENGTH)), siding_start.yaw)

    roots = [
        so.obj("settings", "RenderSettings", components=[so.comp(
            "RenderSettings", ambientColor=[0.34, 0.36, 0.42], fog=True, fogColor=[0.66, 0.76, 0.88], fogStart=120.0,
            fogEnd=400.0)]),
        so.obj("camera", "Main Camera", (120.0, 30.0, -34.0), [18, -45, 0], tag="MainCamera", components=[
            so.comp("Camera", fieldOfView=50.0, nearClipPlane=0.3, farClipPlane=600.0, backgroundColor=[0.66, 0.76, 0.88]),
            so.comp("AudioListener"),
        ]),
        so.obj("sun", "Sun", (0, 50, 0), [50, -30, 0], components=[so.comp("Light", intensity=1.0)]),
        so.visual("ground", "Ground", "plane", [0.36, 0.55, 0.30], pos=(40.0, -0.05, 30.0), scale=(30, 1, 30)),
    ]

    for i, (s, e, length, strength, name) in enumerate(pieces):
        prev_id = ids[(i - 1) % n]
        next_id = ids[(i + 1) % n]
        extra = ()
        if i == sw:
            extra = (so.comp("TrackSwitcher", positions=[so.ref(ids[far_b]), so.ref("track_Siding")], switchSpeed=1.0,
                             switchSide=1),)
        roots.append(piece_object(ids[i], f"Track {name}", s, e, strength, prev_id, next_id, extra=extra))

    # the siding: open at both ends until the switch feeds it; it brakes a train to a crawl and its far
    # end holds the cars
    roots.append(piece_object("track_Siding", "Track Siding", siding_start, siding_end, 1.0, None, None, end_stop=True,
                              brakes={"targetSpeed": 2.0, "maxForce": 1500.0, "direction": 0}))
    stop = sp.vadd(siding_end.pos, sp.vscale(siding_end.forward(), 0.6))
    roots.append(so.visual("bufferstop", "BufferStop", "box", [0.75, 0.15, 0.12], pos=sp.vadd(stop, (0, 0.6, 0)),
                           scale=(1.8, 1.2, 0.5), rot=[0, siding_end.yaw, 0]))

    # the lever beside the switch: tap (or click) it to throw the switch
    mid = sp.vscale(sp.vadd(s_start.pos, s_end.pos), 0.5)
    lever_pos = sp.vadd(mid, sp.vscale(outward, -3.0))
    roots.append(so.obj("lever", "SwitchLever", sp.vadd(lever_pos, (0, 0.9, 0)), [0, s_start.yaw, 0], components=[
        so.comp("MeshFilter", mesh="box"),
        so.comp("MeshRenderer", color=[0.95, 0.75, 0.1, 1.0]),
        so.comp("BoxCollider"),
        so.comp("TouchSwitch", switcher=so.ref(ids[sw])),
    ], scale=(1.6, 1.8, 1.6)))

    roots.append(train(ids[0], pieces[0][0]))
    return {
        "comment": "Generated by tools/trackdemo_gen.py. A banked oval with a switch (tap the yellow lever), an "
                   "end-stop siding and a five-car train driven round.",
        "objects": roots,
    }


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    here = os.path.dirname(os.path.abspath(__file__))
    ap.add_argument("-o", "--output", default=os.path.join(here, "..", "assets", "scenes", "TrackDemo.json"))
    args = ap.parse_args(argv)
    with open(args.output, "w") as f:
        json.dump(build(), f, indent=1)
        f.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
