// Registration of the menu scene's component types and icons.
#pragma once

// Every menu component type, and the sounds and icons the menu scene uses (idempotent).
void RegisterMenuTypes();
// The icons and button shapes: "icon_sound", "icon_music", "icon_coin", "shape_pill", ... (idempotent).
void RegisterMenuSprites();
