// The painter: puts stored screen images into text video memory (or into an
// off-screen buffer laid out like the screen), with the drop shadow,
// monochrome attribute mapping and snow avoidance on colour CGA adapters;
// the video detection it relies on; and the curtain transition.
//
// All coordinates are 1-based. The program owns one Painter for the whole run.
#pragma once

#include <cstdint>

#include "console/screen_image.h"

namespace host {
class Machine;
}

namespace console {

// Retrace port value meaning "not yet decided".
inline constexpr uint16_t kRetraceUndecided = 0xFF;

struct Window {
    int16_t top = 0;
    int16_t left = 0;
    int16_t bottom = 0;
    int16_t right = 0;
    bool operator==(const Window&) const = default;
};

struct Painter {
    uint16_t targetSegment = 0;  // B800h, B000h or a forced buffer; 0 = not yet detected
    int16_t rows = 0;            // 0 = not yet detected (then 25)
    int16_t columns = 0;         // 0 = not yet detected
    uint16_t retracePort = kRetraceUndecided;  // 0 = write freely
    bool snowAvoidanceDisabled = false;
    bool egaPresent = false;
    bool monoMapping = false;
    bool shadowEnabled = false;
    uint8_t shadowChar = 0;  // 0 = keep the characters under the shadow
    uint8_t shadowAttr = 0;
    Window lastWindow;

    // Cells written in a horizontal retrace (snow avoidance). A modern display
    // needs no wait, so the painter only counts them.
    uint64_t retraceCells = 0;

    // Decoding happens here, with no allocation per paint.
    DecodeBuffer decode;
};

// Paints the image; an override of 0 means the stored row or column.
void PaintScreen(host::Machine& machine, Painter& painter, const ScreenImage& image,
                 int16_t rowOverride, int16_t colOverride);

// Drop shadow for all following paints (low bytes of the arguments are used).
void ShadowOn(Painter& painter, int16_t shadowChar, int16_t shadowAttr);
void ShadowOff(Painter& painter);

// Monochrome attribute mapping for all following paints.
void MonoMappingOn(Painter& painter);
// The mapping itself: black on grey or grey on black, intensity and blink kept.
uint8_t MonoAttribute(uint8_t attr);

// Retrace waits from the adapter's CRT status port (base + 6) until the next
// video detection.
void SnowAvoidanceOn(host::Machine& machine, Painter& painter);

// Forgets the detected values, detects again and, for a non-zero segment,
// paints into it from now on (a segment other than B800h writes freely).
void InitVideo(host::Machine& machine, Painter& painter, uint16_t targetSegment);

// Detects the video values if still undetected (run by every paint).
void DetectVideo(host::Machine& machine, Painter& painter);

// The delay factor for CurtainReveal and the detected video values.
void ProbeMachine(host::Machine& machine, Painter& painter, int16_t& delayFactor,
                  uint16_t& targetSegment, uint16_t& retracePort);

// Milliseconds of pause after each curtain step on this host.
inline constexpr int kCurtainStepMillis = 10;

// Transition from the real screen to the full-screen image in the buffer
// segment: the old screen parts in the middle while the new one grows from the
// two centre columns outward, two columns a step (40 steps on 80 columns).
void CurtainReveal(host::Machine& machine, Painter& painter, uint16_t bufferSegment,
                   int16_t delayFactor);

}  // namespace console
