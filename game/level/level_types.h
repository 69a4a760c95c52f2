// Registration of the level play component types.
#pragma once

void RegisterLevelTypes();
