#!/usr/bin/env python3
"""Holds tools/korvane_scene/pose.py to the engine: the same tables of angles go through the Python
helpers and through engine/math (math_conventions_dump), and the results must agree.

    python3 tests/tools/pose_test.py build/test/tests/tools/math_conventions_dump
"""

import math
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from korvane_scene.pose import FORWARD, RIGHT, UP, Pose, Quat, heading, relative  # noqa: E402

DUMP = None  # path of math_conventions_dump, from the command line

# The engine computes in float: a few ulps of a unit quaternion.
QUAT_TOL = 2e-6
# Read-outs in degrees; next to straight up or down asin amplifies float rounding (0.02 degrees).
EULER_TOL = 1e-3
GIMBAL_TOL = 0.05

# (pitch, yaw, roll): level, each axis alone with both signs, mixed, past 360, straight up and down
EULERS = [
    (0, 0, 0), (0, 90, 0), (0, -90, 0), (0, 180, 0), (30, 0, 0), (-20, 0, 0), (0, 0, 45), (0, 0, -8),
    (10, 20, 30), (-15, 135, -8), (45, -170, 60), (-5.710593, 37.5, 8), (5, 400, -370), (80, 10, 20),
    (90, 30, 0), (-90, 0, 20),
]
AXES = [((0, 1, 0), 90), ((1, 0, 0), -30), ((0, 0, 1), 200), ((0.6, 0, 0.8), 75), ((0, 0, 1), 0)]
PRODUCTS = [((0, 90, 0), (30, 0, 0)), ((30, 0, 0), (0, 90, 0)), ((0, 0, 20), (0, 45, 0)), ((10, 20, 30), (-15, 135, -8))]
# (x, y, z, w): not normalised, the other sign of the same rotation, all zeros (read as identity)
READS = [(0, 0.3826834, 0, 0.9238795), (0, 0.7653669, 0, 1.847759), (0, -0.3826834, 0, -0.9238795),
         (0.1, -0.2, 0.3, 0.9), (0.5, 0.5, 0.5, 0.5), (0, 0, 0, 0)]


def engine(lines):
    """Runs the dump over `lines`; one list of floats per line."""
    r = subprocess.run([DUMP], input="\n".join(lines) + "\n", capture_output=True, text=True, check=False)
    if r.returncode != 0:
        raise AssertionError(f"math_conventions_dump failed: {r.stderr.strip()}")
    out = [[float(w) for w in line.split()] for line in r.stdout.splitlines()]
    if len(out) != len(lines):
        raise AssertionError(f"math_conventions_dump answered {len(out)} lines for {len(lines)}")
    return out


def qtuple(q):
    return (q.x, q.y, q.z, q.w)


def angle_gap(a, b):
    return abs((a - b + 180.0) % 360.0 - 180.0)


class EngineConventions(unittest.TestCase):
    def assert_close(self, python, eng, tol, what):
        self.assertEqual(len(python), len(eng), what)
        for p, e in zip(python, eng):
            self.assertLessEqual(abs(p - e), tol, f"{what}: tools {tuple(python)}, engine {tuple(eng)}")

    def assert_angles(self, python, eng, tol, what):
        for p, e in zip(python, eng):
            self.assertLessEqual(angle_gap(p, e), tol, f"{what}: tools {tuple(python)}, engine {tuple(eng)}")
        for a in python:
            self.assertTrue(0.0 <= a < 360.0, f"{what}: read-out {a} outside [0, 360)")

    def test_euler_build_read_out_and_axes(self):
        rows = engine([f"euler {p} {y} {r}" for p, y, r in EULERS])
        for angles, row in zip(EULERS, rows):
            with self.subTest(euler=angles):
                q = Quat.euler(*angles)
                self.assert_close(qtuple(q), row[0:4], QUAT_TOL, f"quaternion of {angles}")
                tol = GIMBAL_TOL if abs(angles[0]) >= 80 else EULER_TOL
                self.assert_angles(q.to_euler(), row[4:7], tol, f"read-out of {angles}")
                for k, axis in enumerate((FORWARD, RIGHT, UP)):
                    self.assert_close(q * axis, row[7 + 3 * k:10 + 3 * k], QUAT_TOL, f"{angles} applied to {axis}")

    def test_read_out_round_trips_away_from_straight_up(self):
        for angles in EULERS:
            if abs(angles[0]) >= 80:
                continue
            with self.subTest(euler=angles):
                back = Quat.euler(*Quat.euler(*angles).to_euler())
                q = Quat.euler(*angles)
                self.assertAlmostEqual(abs(sum(a * b for a, b in zip(qtuple(back), qtuple(q)))), 1.0, places=9)

    def test_angle_axis(self):
        rows = engine([f"axis {a[0]} {a[1]} {a[2]} {d}" for a, d in AXES])
        for (axis, degrees), row in zip(AXES, rows):
            with self.subTest(axis=axis, degrees=degrees):
                self.assert_close(qtuple(Quat.axis_angle(axis, degrees)), row, QUAT_TOL, f"{degrees} about {axis}")

    def test_product_applies_the_right_factor_first(self):
        rows = engine([f"mul {' '.join(map(str, a))} {' '.join(map(str, b))}" for a, b in PRODUCTS])
        for (a, b), row in zip(PRODUCTS, rows):
            with self.subTest(a=a, b=b):
                self.assert_close(qtuple(Quat.euler(*a) * Quat.euler(*b)), row, QUAT_TOL, f"{a} x {b}")

    def test_read_out_of_given_quaternions(self):
        rows = engine([f"read {x} {y} {z} {w}" for x, y, z, w in READS])
        for q, row in zip(READS, rows):
            with self.subTest(quaternion=q):
                self.assert_angles(Quat(*q).to_euler(), row, EULER_TOL, f"read-out of {q}")

    def test_route_poses_face_lean_and_climb_as_in_the_engine(self):
        # (yaw, grade, bank): a right-hand heading, a climb, a descent, a bank each way
        poses = [(0, 0, 0), (90, 0, 0), (-45, 0.04, 0), (200, -0.1, 0), (30, 0, 8), (30, 0, -8), (120, 0.02, -6)]
        rows = engine([f"euler {-math.degrees(math.atan(g))} {y} {b}" for y, g, b in poses])
        flat = engine([f"euler 0 {y} 0" for y, _, _ in poses])
        for (yaw, grade, bank), row, level in zip(poses, rows, flat):
            with self.subTest(yaw=yaw, grade=grade, bank=bank):
                p = Pose(yaw=yaw, grade=grade, bank=bank)
                self.assert_close(qtuple(p.rotation()), row[0:4], QUAT_TOL, "rotation")
                self.assert_close(p.forward(), row[7:10], QUAT_TOL, "forward")
                self.assert_close(p.right(), level[10:13], QUAT_TOL, "right (level)")
                self.assert_close(heading(yaw), level[7:10], QUAT_TOL, "heading")
                # the engine's forward climbs with the grade and its right side rises with the bank
                self.assertEqual(row[8] > 1e-6, grade > 0)
                self.assertEqual(row[8] < -1e-6, grade < 0)
                self.assertEqual(row[11] > 1e-6, bank > 0)
        # positive yaw turns to the right: heading 90 is +X
        self.assert_close(flat[1][7:10], (1, 0, 0), QUAT_TOL, "yaw 90")

    def test_relative_pose_composes_back_to_the_end(self):
        cases = [(Pose((0, 0, 0)), Pose((0, 0, 5))),
                 (Pose((3, 1, -2), 30, 0.05, 4), Pose((10, 1.4, 6), 45, 0.02, -3)),
                 (Pose((-7, 0, 2), 350, 0, 0), Pose((-9, 0, 9), 10, -0.03, 8))]
        for start, end in cases:
            with self.subTest(start=start.pos, end=end.pos):
                pos, rot = relative(start, end)
                qs = start.rotation()
                world = tuple(a + b for a, b in zip(start.pos, qs * pos))
                self.assert_close(world, end.pos, 1e-9, "position")
                self.assert_close(qtuple(qs * rot), qtuple(end.rotation()), 1e-9, "rotation")


if __name__ == "__main__":
    if len(sys.argv) < 2 or not os.path.isfile(sys.argv[1]):
        print("usage: pose_test.py PATH_TO_math_conventions_dump [unittest options]", file=sys.stderr)
        sys.exit(2)
    DUMP = sys.argv.pop(1)
    unittest.main()
