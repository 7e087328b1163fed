// Fixture for the layer check.
#pragma once
#include "app/batch_tool.h"
