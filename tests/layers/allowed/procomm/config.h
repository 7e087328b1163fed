// Fixture for the layer check.
#pragma once
#include "console/helpers.h"
#include "services/date.h"
#include "host/machine.h"
