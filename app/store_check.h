// Scenario scripts can check the progress store: {"expect": "store", "key": ..., "value": ...}.
#pragma once

void RegisterStoreCheck();
