// Fixture for the layer check.
#pragma once
#include "shell/state.h"
#include "exchange/listings.h"
