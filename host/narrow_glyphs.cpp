#include "host/narrow_glyphs.h"

#include <string_view>

namespace host {
namespace {

// Plain ASCII stand-ins for every code: the letter without its accent, the
// shape of an arrow or a line ("-", "|", "+" for lines and joints, "#" for
// shades and blocks).
// clang-format off
constexpr std::string_view kAscii =
    " oo****oooooodd*><|!PS=|^v><L-^v"  // 00-1F
    " !\"#$%&'()*+,-./0123456789:;<=>?"  // 20-3F
    "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"  // 40-5F
    "`abcdefghijklmnopqrstuvwxyz{|}~^"  // 60-7F
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"  // 80-9F
    "aiounNao?--24!<>###|++++++|+++++"  // A0-BF
    "++++-++++++++-+++++++++++++#####"  // C0-DF
    "aBGpSsutFOOd8fen=+><()/~o..vn2# ";  // E0-FF
// clang-format on
static_assert(kAscii.size() == 256);

// The codes the line-drawing set has a glyph for, and that glyph's letter.
struct LineGlyph {
    uint8_t code;
    char ch;
};
// clang-format off
constexpr LineGlyph kLineGlyphs[] = {
    {0x04, '`'},  // diamond
    {0xB0, 'a'}, {0xB1, 'a'}, {0xB2, 'a'},  // shades: the checkerboard
    {0xB3, 'x'}, {0xBA, 'x'},  // vertical lines
    {0xC4, 'q'}, {0xCD, 'q'},  // horizontal lines
    {0xDA, 'l'}, {0xC9, 'l'}, {0xD5, 'l'}, {0xD6, 'l'},  // top left corners
    {0xBF, 'k'}, {0xBB, 'k'}, {0xB7, 'k'}, {0xB8, 'k'},  // top right
    {0xC0, 'm'}, {0xC8, 'm'}, {0xD3, 'm'}, {0xD4, 'm'},  // bottom left
    {0xD9, 'j'}, {0xBC, 'j'}, {0xBD, 'j'}, {0xBE, 'j'},  // bottom right
    {0xC3, 't'}, {0xCC, 't'}, {0xC6, 't'}, {0xC7, 't'},  // joints to the right
    {0xB4, 'u'}, {0xB9, 'u'}, {0xB5, 'u'}, {0xB6, 'u'},  // joints to the left
    {0xC2, 'w'}, {0xCB, 'w'}, {0xD1, 'w'}, {0xD2, 'w'},  // joints downwards
    {0xC1, 'v'}, {0xCA, 'v'}, {0xCF, 'v'}, {0xD0, 'v'},  // joints upwards
    {0xC5, 'n'}, {0xCE, 'n'}, {0xD7, 'n'}, {0xD8, 'n'},  // crossings
    {0xF8, 'f'}, {0xF1, 'g'}, {0xF3, 'y'}, {0xF2, 'z'},  // degree, plus-minus, <=, >=
    {0xE3, '{'}, {0x9C, '}'}, {0xFA, '~'}, {0xF9, '~'},  // pi, pound, middle dots
};
// clang-format on

}  // namespace

NarrowGlyph Cp437ToNarrow(uint8_t code, bool lineDrawing) {
    if (lineDrawing) {
        for (const LineGlyph& g : kLineGlyphs) {
            if (g.code == code) return {g.ch, true};
        }
    }
    return {kAscii[code], false};
}

}  // namespace host
