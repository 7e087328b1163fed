/*
 * Wraps the encoded stored screens as ScreenImage objects and paints them by number. The table is
 * built once, on the first request, and shared by later calls.
 */
#include "console/catalogue.h"

#include <cstdint>
#include <span>

namespace console {

namespace stored {
// Encoded at build time from console/screens/NN.txt (screengen).
extern const std::span<const uint8_t> kImages[kStoredScreens];
}  // namespace stored

namespace {

struct Catalogue {
    ScreenImage images[kStoredScreens];
    ScreenImage none;
    Catalogue() {
        for (int i = 0; i < kStoredScreens; ++i) images[i] = ScreenImage{stored::kImages[i]};
    }
};

const Catalogue& TheCatalogue() {
    // Built on first use, so StoredScreen can hand out references that last until the program
    // exits.
    static const Catalogue catalogue;
    return catalogue;
}

}  // namespace

const ScreenImage& StoredScreen(int n) {
    const Catalogue& c = TheCatalogue();
    // Screen numbers start at 1, array indexes at 0.
    if (n < 1 || n > kStoredScreens) return c.none;
    return c.images[n - 1];
}

void PaintStored(host::Machine& machine, Painter& painter, int n) {
    PaintScreen(machine, painter, StoredScreen(n), 0, 0);
}

}  // namespace console
