// Registration of the camera and presentation component types.
#pragma once

void RegisterCameraTypes();
