// Fixture for the layer check.
#pragma once
#include "quotes_fixture.h"
#include "quotes/proclogs.h"
#include <gtest/gtest.h>
#include "gtest/gtest.h"
