// Fixture for the layer check.
#pragma once
#include "procomm/config.h"
