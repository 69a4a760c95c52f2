// The small scene components built on track pieces and carts, in one include: switches, cart
// dressing (wheels, sound) and the utility pieces of demo scenes (freezing carts, a push zone, a
// lift, a speed panel).
#pragma once

#include "game/track/cart_freezer.h"
#include "game/track/lift_control.h"
#include "game/track/reverse_force.h"
#include "game/track/speed_control.h"
#include "game/track/track_cart_sound.h"
#include "game/track/track_switches.h"
#include "game/track/wheel_spin.h"
