"""Rotation and pose conventions of the scene tools, the same as the engine's (engine/math/math.h).

Axes are left-handed: +X right, +Y up, +Z forward. Rotations are unit quaternions (x, y, z, w);
a product a * b applies b first. Angles are in degrees. Euler angles are (pitch about X, yaw about
Y, roll about Z) and build the rotation yaw x pitch x roll, so roll is applied first; read back
they lie in [0, 360). A positive yaw turns +Z towards +X (to the right), a negative pitch lifts the
nose and a positive roll lifts the right side. tests/tools/pose_test.py holds this module to the
engine's own results.
"""

import math

RIGHT = (1.0, 0.0, 0.0)
UP = (0.0, 1.0, 0.0)
FORWARD = (0.0, 0.0, 1.0)


class Quat:
    __slots__ = ("x", "y", "z", "w")

    def __init__(self, x=0.0, y=0.0, z=0.0, w=1.0):
        self.x, self.y, self.z, self.w = x, y, z, w

    @staticmethod
    def axis_angle(axis, degrees):
        """Rotation of `degrees` about a unit `axis`."""
        h = math.radians(degrees) * 0.5
        s = math.sin(h)
        return Quat(axis[0] * s, axis[1] * s, axis[2] * s, math.cos(h))

    @staticmethod
    def euler(pitch, yaw, roll):
        """yaw (Y) x pitch (X) x roll (Z), as the engine builds a scene file's [x, y, z] rotation."""
        return Quat.axis_angle(UP, yaw) * Quat.axis_angle(RIGHT, pitch) * Quat.axis_angle(FORWARD, roll)

    def to_euler(self):
        """(pitch, yaw, roll) in [0, 360), read out as the engine does (straight up or down: roll 0)."""
        n = math.sqrt(self.x * self.x + self.y * self.y + self.z * self.z + self.w * self.w)
        if n < 1e-12 or not math.isfinite(n):
            return (0.0, 0.0, 0.0)
        x, y, z, w = self.x / n, self.y / n, self.z / n, self.w / n
        # rotation matrix entries by (row, column)
        r00 = 1.0 - 2.0 * (y * y + z * z)
        r02 = 2.0 * (x * z + w * y)
        r10 = 2.0 * (x * y + w * z)
        r11 = 1.0 - 2.0 * (x * x + z * z)
        r12 = 2.0 * (y * z - w * x)
        r20 = 2.0 * (x * z - w * y)
        r22 = 1.0 - 2.0 * (x * x + y * y)
        sx = max(-1.0, min(1.0, -r12))
        pitch = math.asin(sx)
        if abs(sx) < 0.9999:
            yaw = math.atan2(r02, r22)
            roll = math.atan2(r10, r11)
        else:
            yaw = math.atan2(-r20, r00)
            roll = 0.0
        return tuple(wrap360(math.degrees(a)) for a in (pitch, yaw, roll))

    def __mul__(self, o):
        if isinstance(o, Quat):
            return Quat(
                self.w * o.x + self.x * o.w + self.y * o.z - self.z * o.y,
                self.w * o.y - self.x * o.z + self.y * o.w + self.z * o.x,
                self.w * o.z + self.x * o.y - self.y * o.x + self.z * o.w,
                self.w * o.w - self.x * o.x - self.y * o.y - self.z * o.z,
            )
        # rotate a vector
        qv = Quat(o[0], o[1], o[2], 0.0)
        r = self * qv * self.inverse()
        return (r.x, r.y, r.z)

    def inverse(self):
        return Quat(-self.x, -self.y, -self.z, self.w)

    def json(self):
        return {"x": round(self.x, 7), "y": round(self.y, 7), "z": round(self.z, 7), "w": round(self.w, 7)}


def wrap360(degrees):
    r = math.fmod(degrees, 360.0)
    if r < 0.0:
        r += 360.0
    return 0.0 if r >= 360.0 else r


def heading(yaw):
    """The level direction a yaw (degrees) faces: +Z at 0, +X at 90."""
    a = math.radians(yaw)
    return (math.sin(a), 0.0, math.cos(a))


def vadd(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def vsub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def vscale(a, s):
    return (a[0] * s, a[1] * s, a[2] * s)


def vround(a, n=4):
    # + 0.0 turns -0.0 into 0.0, so a file does not change with the sign of a rounded zero
    return [round(c, n) + 0.0 for c in a]


class Pose:
    """A point on a route: position, heading (yaw), grade (rise per run) and bank (roll)."""

    def __init__(self, pos=(0.0, 0.0, 0.0), yaw=0.0, grade=0.0, bank=0.0):
        self.pos, self.yaw, self.grade, self.bank = pos, yaw, grade, bank

    def rotation(self):
        # climbing means the nose goes up: negative pitch about +X
        return Quat.euler(-math.degrees(math.atan(self.grade)), self.yaw, self.bank)

    def forward(self):
        return self.rotation() * FORWARD

    def right(self):
        return Quat.euler(0, self.yaw, 0) * RIGHT

    def copy(self):
        return Pose(self.pos, self.yaw, self.grade, self.bank)


def relative(start, end):
    """End pose in the start pose's frame: (position, rotation)."""
    qs = start.rotation()
    inv = qs.inverse()
    return inv * vsub(end.pos, start.pos), inv * end.rotation()
