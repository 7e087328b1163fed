/*
 * Runs short step lists through RunDialog on the headless machine and checks what they leave
 * behind: the sounds in order, the painter's shadow settings, and the key and answer handed back.
 * The kit works on the fixture's own painter, so a step's change can be read there after the
 * dialog returns. Two plain tests cover the key text helpers and the number format.
 */
#include "console/dialog.h"

#include "console/keys.h"
#include "console/tests/console_fixture.h"
#include "console/ui.h"

namespace console {
namespace {

class DialogTest : public ConsoleTest {
  protected:
    TextColours colours;
    // Made after the fixture's SetUp has made the machine.
    Ui Kit() { return Ui{machine(), painter, colours}; }
};

TEST_F(DialogTest, StepsRunInTheGivenOrderAndTheLastCharacterIsTheAnswer) {
    Ui kit = Kit();
    backend().type("a");
    const char answer = RunDialog(kit, {dialog::AlertTone, dialog::Beep, dialog::WaitChar});
    EXPECT_TRUE(IsAbort(answer));
    const auto& sounds = backend().sounds();
    // AlertTone alone gives two tones, the low one and then the high one; Beep adds the third
    // sound.
    ASSERT_EQ(sounds.size(), 3u);
    EXPECT_EQ(sounds[0], (host::Sound{host::Sound::Tone, kAlertLowHertz, kAlertLowMillis}));
    EXPECT_EQ(sounds[1], (host::Sound{host::Sound::Tone, kAlertHighHertz, kAlertHighMillis}));
    EXPECT_EQ(sounds[2].kind, host::Sound::Beep);
}

TEST_F(DialogTest, ShadowStepsChangeThePainterBetweenPaints) {
    Ui kit = Kit();
    painter.shadowEnabled = false;
    RunDialog(kit, {dialog::ShadowOn});
    EXPECT_TRUE(painter.shadowEnabled);
    EXPECT_EQ(painter.shadowAttr, 0x07);
    RunDialog(kit, {dialog::Paint(kMessageFrame), dialog::ShadowOff});
    EXPECT_FALSE(painter.shadowEnabled);
}

TEST_F(DialogTest, WaitASecStoresTheKeyWhereTheDialogSays) {
    Ui kit = Kit();
    backend().key("F10");
    std::string key;
    // Zero seconds means no time-out, so only the scripted key can end the wait.
    float seconds = 0;
    const char answer = RunDialog(kit, {dialog::WaitASec}, {&seconds, &key});
    // The stored key is the scan code alone as one character, without the leading NUL that the
    // two-character form of F10 has.
    EXPECT_EQ(key, std::string(1, static_cast<char>(scan::kF10)));
    EXPECT_EQ(answer, static_cast<char>(scan::kF10));
}

TEST(KeyText, CharactersAndScanCodes) {
    EXPECT_EQ(KeyChar("\r"), ch::kEnter);
    EXPECT_EQ(KeyScan("\r"), 0);
    // The length 2 is needed: built from the bare literal, the string would end at the NUL and be
    // empty.
    EXPECT_EQ(KeyScan(std::string("\0D", 2)), scan::kF10);
    EXPECT_EQ(KeyChar(std::string("\0D", 2)), '\0');
    EXPECT_EQ(FunctionKey(5), scan::kF5);
    EXPECT_TRUE(IsFunctionKey(scan::kF7, 2, 7));
    EXPECT_FALSE(IsFunctionKey(scan::kF8, 2, 7));
}

TEST(ConsoleNumberFormat, SignDigitsAndATrailingBlank) {
    EXPECT_EQ(ConsoleNumber(2), " 2 ");
    EXPECT_EQ(ConsoleNumber(-15), "-15 ");
}

}  // namespace
}  // namespace console
