// The 30 stored screens of the program, numbered 1 to 30. Their content lives
// in console/screens/NN.txt and is encoded at build time.
#pragma once

#include "console/painter.h"
#include "console/screen_image.h"

namespace host {
class Machine;
}

namespace console {

inline constexpr int kStoredScreens = 30;

// Stored screen n (1..30); any other n gives an empty image that paints nothing.
const ScreenImage& StoredScreen(int n);

// Paints stored screen n at its stored position.
void PaintStored(host::Machine& machine, Painter& painter, int n);

}  // namespace console
