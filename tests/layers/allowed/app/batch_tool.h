// Fixture for the layer check.
#pragma once
#include "shell/program.h"
