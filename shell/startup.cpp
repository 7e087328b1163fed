/*
 * Takes the program from its command line to the running main screen, and ends it again. RunTally
 * fills StartupValues step by step: display type, options, the screen's starting attribute, then
 * the home directory, which the configuration is read from. It then paints the splash, and
 * RevealMainScreen prepares the main screen in a buffer behind it before the main loop takes over.
 * Shutdown leaves by throwing host::EndProgram, so RunTally has no normal return.
 */
#include "shell/startup.h"

#include <cctype>
#include <filesystem>

#include "console/catalogue.h"
#include "console/helpers.h"
#include "console/painter.h"
#include "host/exit.h"
#include "host/machine.h"
#include "host/temporaries.h"
#include "procomm/config.h"
#include "services/files.h"
#include "services/strings.h"
#include "services/text.h"
#include "services/video.h"
#include "shell/config_command.h"
#include "shell/main_screen.h"
#include "shell/program.h"

namespace shell {

std::string CommandLineFromArgs(int argc, const char* const* argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    // The difference in length is the number of leading blanks. Arguments " c" and "f" join to " c
    // f", 4 characters against 3 trimmed, so one is erased and the result is "C F".
    line.erase(0, line.size() - services::TrimLeading(line).size());
    // toupper is undefined for negative values, which a plain char above 127 can be, hence the
    // cast to unsigned char.
    for (char& c : line) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return line;
}

namespace {

// What a writer of tkr.cfg that died left beside it (a copy holding the
// password) goes before the configuration is read.
void RemoveDeadTemporariesOfHome(host::Machine& m, const std::string& homeDir) {
    std::filesystem::path folder, failed;
    // If the home directory cannot be resolved the cleaning is skipped, and its own result is
    // dropped: start-up goes on either way.
    if (m.fs().resolve(homeDir, folder) == 0) (void)host::RemoveDeadTemporaries(folder, failed);
}

}  // namespace

// A letter counts wherever it stands, with no separator needed: "SCAN" switches on both S and C.
// Only capitals match, so the line must already be in upper case. Only snow is reset here; the
// other two options keep an earlier true.
void ParseCommandLine(StartupValues& startup, std::string_view commandLine, bool& snow) {
    snow = false;
    if (commandLine.empty()) return;
    auto has = [&](char letter) { return commandLine.find(letter) != std::string_view::npos; };
    if (has('C')) startup.ConfigureOption = true;
    if (has('S')) snow = true;
    if (has('F')) startup.ShellOption = true;
}

void FindHomeDirectory(StartupValues& startup, std::string_view programPath) {
    int16_t last = 0;
    services::FindLast(last, 0, programPath, "\\");
    std::string_view name = programPath.substr(static_cast<size_t>(last));
    if (name == "QBX.EXE" || name == "QB.EXE") {
        startup.DevEnvironment = true;
        startup.HomeDir = "e:\\tkr\\";
        return;
    }
    startup.DevEnvironment = false;
    startup.HomeDir = std::string(programPath.substr(0, static_cast<size_t>(last)));
    // A home directory is never empty: without a backslash in the path the
    // program stands in the current directory of the current drive.
    if (startup.HomeDir.empty()) startup.HomeDir = "C:\\";
}

void FindHomeDirectory(host::Machine& machine, StartupValues& startup) {
    std::string buffer(80, ' ');
    int16_t length = 0;
    services::ProgramPath(machine, buffer, length);
    // Cut to the reported length, since trailing blanks from the buffer would make the comparison
    // with QB.EXE fail.
    FindHomeDirectory(startup, std::string_view(buffer).substr(0, static_cast<size_t>(length)));
}

int16_t StartAttribute(host::Machine& machine) {
    if (!machine.backend().canReadStartScreen()) return 0x07;
    int16_t ch = 0, attr = 0;
    services::ReadCell(machine, 4, 15, ch, attr);
    return attr;
}

void Shutdown(host::Machine& machine, int16_t startAttribute) {
    console::CLEAR(machine, 1, 1, host::kRows, host::kColumns, ' ', startAttribute);
    auto& cursor = machine.screen().cursor();
    cursor.row = 0;
    cursor.col = 0;
    cursor.visible = true;
    machine.screen().touch();
    // Must come before the throw, or the cleared screen and the cursor would not be shown by this
    // function.
    machine.present();
    throw host::EndProgram{host::kExitOk, {}};
}

void Shutdown(Program& program) { Shutdown(program.machine, program.startup.startAttribute); }

namespace {

constexpr int kSplashScreen = 29;
constexpr int kMainScreen = 25;
constexpr float kSplashSeconds = 10;

// Holds the splash, paints the main screen off-screen and reveals it with the
// curtain.
void RevealMainScreen(Program& p) {
    host::Machine& m = p.machine;
    int16_t delayFactor = 0;
    uint16_t segment = 0, retracePort = 0;
    console::ProbeMachine(m, p.painter, delayFactor, segment, retracePort);

    // Two bytes a cell, character and attribute: a 25 by 80 screen takes 4000 bytes.
    const uint16_t buffer = m.allocateSegment(host::kColumns * host::kRows * 2);
    console::InitVideo(m, p.painter, buffer);
    console::PaintStored(m, p.painter, kMainScreen);
    // Ends the painting into the buffer, which is released below; later output must not go there.
    console::InitVideo(m, p.painter, 0);

    p.startup.WaitSeconds = kSplashSeconds;
    // The wait comes after the off-screen painting, so the main screen is ready as soon as the
    // splash ends.
    console::WAITASEC(m, p.startup.WaitSeconds, p.mainScreen.PendingKey);
    console::CurtainReveal(m, p.painter, buffer, delayFactor);
    m.releaseSegment(buffer);
}

}  // namespace

void RunTally(Program& p, std::string_view commandLine) {
    host::Machine& m = p.machine;
    StartupValues& s = p.startup;

    console::MHTBINIT(m, p.display);
    s.ColourDisplay = p.display.segment == host::kColourSegment;

    bool snow = false;
    ParseCommandLine(s, commandLine, snow);
    if (snow) {
        console::SnowAvoidanceOn(m, p.painter);
        s.SnowOption = true;
    }
    // Must precede the CLEAR below, which overwrites this cell with attribute 07h.
    s.startAttribute = StartAttribute(m);
    FindHomeDirectory(m, s);
    RemoveDeadTemporariesOfHome(m, s.HomeDir);
    procomm::ReadConfig(m, p.config, s.HomeDir, s.ConfigureOption, [&p] { RunConfigScreen(p); });

    console::ShadowOn(p.painter, 0, 0x07);
    console::DetectVideo(m, p.painter);
    if (p.painter.targetSegment != host::kColourSegment) console::MonoMappingOn(p.painter);
    console::CLEAR(m, 1, 1, host::kRows, host::kColumns, ' ', 0x07);
    ResetDefaults(p);
    console::PaintStored(m, p.painter, kSplashScreen);

    RevealMainScreen(p);
    console::KBCLEAR(m);
    RunMainScreen(p);
}

}  // namespace shell
