// Registration of the stations component types.
#pragma once

void RegisterStationTypes();
