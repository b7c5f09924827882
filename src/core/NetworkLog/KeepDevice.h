#pragma once

// The device keep-on-device texts are worded for; it lives with the keep-on-device guard.
#include "core/KeepOnDevice/KeepDevice.h"
