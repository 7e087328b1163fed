// Fixture for the layer check.
#pragma once
#include "services/files.h"
