// Fixture for the layer check.
#pragma once
#include "shell/tests/session.h"
