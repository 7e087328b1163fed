// Fixture for the layer check.
#pragma once
#include "shell/state.h"
