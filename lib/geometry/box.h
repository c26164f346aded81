#pragma once

// The rectangle is a value of the foundation, which the engine's records use too.
#include "core/box.h"
