// Fixture for the layer check.
#pragma once
#include "app/batch_tool.h"
#include "tests/support/temp_dir.h"
#include "quotes/proclogs.h"
