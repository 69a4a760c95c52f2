// Registers every engine and game component type (idempotent).
#pragma once

void RegisterAllTypes();
