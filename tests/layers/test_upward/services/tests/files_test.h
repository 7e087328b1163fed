// Fixture for the layer check.
#pragma once
#include "console/painter.h"
