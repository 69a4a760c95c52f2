// Prints what engine/math makes of rotations read from stdin, one line out per line in, so the scene
// tools' Python conventions (tools/korvane_scene/pose.py) can be held to the engine's.
//
//   euler X Y Z           -> FromEuler quaternion x y z w, its ToEuler read-out, the images of +Z, +X, +Y
//   axis AX AY AZ DEG     -> AngleAxis quaternion x y z w
//   mul X1 Y1 Z1 X2 Y2 Z2 -> FromEuler(first) * FromEuler(second) as x y z w
//   read X Y Z W          -> ToEuler of the quaternion (x, y, z, w)
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/math/math.h"

namespace {

using engine::Quat;
using engine::Vec3;
namespace math = engine::math;

void Print(std::ostream& out, const Quat& q) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "%.9g %.9g %.9g %.9g", q.x, q.y, q.z, q.w);
    out << buf;
}

void Print(std::ostream& out, const Vec3& v) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.9g %.9g %.9g", v.x, v.y, v.z);
    out << buf;
}

// Reads exactly `n` numbers after the command word; false on too few, too many or a non-number.
bool Numbers(std::istringstream& in, size_t n, std::vector<float>& out) {
    out.clear();
    float v;
    while (in >> v) out.push_back(v);
    return !in.bad() && in.eof() && out.size() == n;
}

}  // namespace

int main() {
    std::string line;
    int lineNo = 0;
    std::vector<float> a;
    while (std::getline(std::cin, line)) {
        ++lineNo;
        std::istringstream in(line);
        std::string cmd;
        if (!(in >> cmd)) continue;
        std::ostringstream out;
        if (cmd == "euler" && Numbers(in, 3, a)) {
            Quat q = math::FromEuler(a[0], a[1], a[2]);
            Print(out, q);
            out << ' ';
            Print(out, math::ToEuler(q));
            for (const Vec3& axis : {Vec3(0, 0, 1), Vec3(1, 0, 0), Vec3(0, 1, 0)}) {
                out << ' ';
                Print(out, math::Rotate(q, axis));
            }
        } else if (cmd == "axis" && Numbers(in, 4, a)) {
            Print(out, math::AngleAxis(a[3], Vec3(a[0], a[1], a[2])));
        } else if (cmd == "mul" && Numbers(in, 6, a)) {
            Print(out, math::Mul(math::FromEuler(a[0], a[1], a[2]), math::FromEuler(a[3], a[4], a[5])));
        } else if (cmd == "read" && Numbers(in, 4, a)) {
            Print(out, math::ToEuler(Quat(a[3], a[0], a[1], a[2])));
        } else {
            std::cerr << "math_conventions_dump: line " << lineNo << ": cannot read '" << line << "'\n";
            return 1;
        }
        std::cout << out.str() << '\n';
    }
    return 0;
}
