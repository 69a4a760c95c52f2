#!/usr/bin/env python3
"""Writes assets/scenes/TrackDemo.json: a banked oval of curved and straight pieces, a switch on the
far straight thrown by tapping its lever, an end-stop siding off that switch, and a five-car train
driven round under a fixed overview camera.

    python3 tools/trackdemo_gen.py            # writes assets/scenes/TrackDemo.json
    python3 tools/trackdemo_gen.py -o FILE

Pose algebra and object helpers come from the level builder, so both tools place track alike.
"""

import argparse
import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import level_builder as lb  # noqa: E402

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
    pose = lb.Pose()
    out = []

    def add(segs, name):
        nonlocal pose
        for i, (s, e, length, strength) in enumerate(segs):
            out.append((s, e, length, strength, f"{name}{i + 1}" if len(segs) > 1 else name))
            pose = e

    def curve(name):
        # right-hand turns bank with negative roll: the outer (left) rail rides higher
        add(lb.arc_pieces(pose, RADIUS, 30.0, "right", 0.0, -BANK, None), name + "In")
        add(lb.arc_pieces(pose, RADIUS, 120.0, "right", 0.0, -BANK, None), name)
        add(lb.arc_pieces(pose, RADIUS, 30.0, "right", 0.0, 0.0, None), name + "Out")

    add(lb.arc_pieces(pose, 0, STRAIGHT, "right", 0.0, 0.0, None), "Near")
    curve("NorthCurve")
    # the far straight: a run-in, the switch piece, and the run-out the switch normally feeds
    add(lb.arc_pieces(pose, 0, 30.0, "right", 0.0, 0.0, None), "FarA")
    add(lb.arc_pieces(pose, 0, 10.0, "right", 0.0, 0.0, None), "Switch")
    add(lb.arc_pieces(pose, 0, 20.0, "right", 0.0, 0.0, None), "FarB")
    curve("SouthCurve")
    # close the loop exactly on the first piece's start
    s, e, length, strength, name = out[-1]
    out[-1] = (s, out[0][0].copy(), length, strength, name)
    return out


def piece_object(oid, name, start, end, strength, prev_id, next_id, end_stop=False, extra=(), brakes=None):
    pos, rot = lb.relative(start, end)
    fields = {
        "TrackIndex": -1,
        "endTransform": {"position": lb.vround(pos, 5), "rotation": rot.json()},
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
        fields["_prevTrack"] = lb.ref(prev_id)
    if next_id:
        fields["_nextTrack"] = lb.ref(next_id)
    return lb.obj(oid, name, start.pos, start.rotation(), components=[
        lb.comp("Track", **fields),
        lb.comp("MeshFilter"),
        lb.comp("MeshRenderer", color=[0.45, 0.42, 0.40, 1.0]),
        lb.comp("MeshCollider"),
        *extra,
    ])


def wheel(cid, k, x, z):
    wid = f"{cid}_wheel{k}"
    return lb.obj(wid, "Wheel", (x, 0.2, z), components=[lb.comp("WheelSpin", wheelRadius=0.2)], children=[
        lb.visual(f"{wid}_disc", "Disc", "cylinder", [0.12, 0.12, 0.12], scale=(0.4, 0.04, 0.4), rot=[0, 0, 90]),
        lb.visual(f"{wid}_spoke", "Spoke", "box", [0.8, 0.7, 0.2], pos=(0.05 if x > 0 else -0.05, 0, 0), scale=(0.02, 0.36, 0.06)),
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
            lb.visual(f"{cid}_body", "Body", "box", colours[k], pos=(0, 0.62, 0), scale=(0.62, 0.7, length)),
            lb.visual(f"{cid}_roof", "Roof", "box", [0.3, 0.3, 0.33], pos=(0, 1.0, 0), scale=(0.56, 0.08, length * 0.98)),
        ]
        parts += [wheel(cid, i, x, zz) for i, (x, zz) in enumerate([(0.33, 0.7), (-0.33, 0.7), (0.33, -0.7), (-0.33, -0.7)])]
        comps = [
            lb.comp("Rigidbody", mass=CART_MASS, drag=0.3, angularDrag=0.05),
            lb.comp("BoxCollider", center=[0, 0.62, 0], size=[0.62, 0.7, length]),
            lb.comp("TrackCart", isFirstCart=k == 0, _currentTrack=lb.ref(first_piece_id)),
        ]
        if k == 0:
            parts.append(lb.visual(f"{cid}_lamp", "HeadLamp", "sphere", [1.0, 0.95, 0.7], pos=(0, 0.5, length / 2),
                                   scale=(0.14, 0.14, 0.05), unlit=True))
            comps += [
                lb.comp("AudioSource", clip="rail", loop=True, playOnAwake=False, volume=0.6),
                lb.comp("TrackCartSound", maxSpeed=60.0, clips=[{"clip": "rail", "referenceSpeedPercent": 0.8}]),
            ]
        pos = lb.vadd(route_start.pos, (0.0, 0.0, z))
        children.append(lb.obj(cid, name, pos, [0, 0, 0], components=comps, children=parts))
    return lb.obj("train", "DemoTrain", components=[lb.comp("TrainController", Accel=1.0)], children=children)


def build():
    pieces = oval()
    n = len(pieces)
    ids = [f"track_{p[4]}" for p in pieces]
    sw = [p[4] for p in pieces].index("Switch")
    far_b = sw + 1

    # the siding starts where the switch can bend to: off to the outside, turned outward
    s_start, s_end = pieces[sw][0], pieces[sw][1]
    outward = lb.vscale(s_end.right(), -1.0)  # right-hand oval: outside is the left
    chord = pieces[sw][2]
    lateral = chord * math.sin(math.radians(SIDING_ANGLE) / 2.0)
    siding_start = lb.Pose(lb.vadd(s_end.pos, lb.vscale(outward, lateral)), s_end.yaw - SIDING_ANGLE)
    siding_end = lb.Pose(lb.vadd(siding_start.pos, lb.vscale(siding_start.forward(), SIDING_LENGTH)), siding_start.yaw)

    roots = [
        lb.obj("settings", "RenderSettings", components=[lb.comp(
            "RenderSettings", ambientColor=[0.34, 0.36, 0.42], fog=True, fogColor=[0.66, 0.76, 0.88], fogStart=120.0,
            fogEnd=400.0)]),
        lb.obj("camera", "Main Camera", (120.0, 30.0, -34.0), [18, -45, 0], tag="MainCamera", components=[
            lb.comp("Camera", fieldOfView=50.0, nearClipPlane=0.3, farClipPlane=600.0, backgroundColor=[0.66, 0.76, 0.88]),
            lb.comp("AudioListener"),
        ]),
        lb.obj("sun", "Sun", (0, 50, 0), [50, -30, 0], components=[lb.comp("Light", intensity=1.0)]),
        lb.visual("ground", "Ground", "plane", [0.36, 0.55, 0.30], pos=(40.0, -0.05, 30.0), scale=(30, 1, 30)),
    ]

    for i, (s, e, length, strength, name) in enumerate(pieces):
        prev_id = ids[(i - 1) % n]
        next_id = ids[(i + 1) % n]
        extra = ()
        if i == sw:
            extra = (lb.comp("TrackSwitcher", positions=[lb.ref(ids[far_b]), lb.ref("track_Siding")], switchSpeed=1.0,
                             switchSide=1),)
        roots.append(piece_object(ids[i], f"Track {name}", s, e, strength, prev_id, next_id, extra=extra))

    # the siding: open at both ends until the switch feeds it; it brakes a train to a crawl and its far
    # end holds the cars
    roots.append(piece_object("track_Siding", "Track Siding", siding_start, siding_end, 1.0, None, None, end_stop=True,
                              brakes={"targetSpeed": 2.0, "maxForce": 1500.0, "direction": 0}))
    stop = lb.vadd(siding_end.pos, lb.vscale(siding_end.forward(), 0.6))
    roots.append(lb.visual("bufferstop", "BufferStop", "box", [0.75, 0.15, 0.12], pos=lb.vadd(stop, (0, 0.6, 0)),
                           scale=(1.8, 1.2, 0.5), rot=[0, siding_end.yaw, 0]))

    # the lever beside the switch: tap (or click) it to throw the switch
    mid = lb.vscale(lb.vadd(s_start.pos, s_end.pos), 0.5)
    lever_pos = lb.vadd(mid, lb.vscale(outward, -3.0))
    roots.append(lb.obj("lever", "SwitchLever", lb.vadd(lever_pos, (0, 0.9, 0)), [0, s_start.yaw, 0], components=[
        lb.comp("MeshFilter", mesh="box"),
        lb.comp("MeshRenderer", color=[0.95, 0.75, 0.1, 1.0]),
        lb.comp("BoxCollider"),
        lb.comp("TouchSwitch", switcher=lb.ref(ids[sw])),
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
