// PrintText's status rule, on a scripted printer and on a real file sink.
#include "services/printer.h"

#include <gtest/gtest.h>

#include <deque>

#include "tests/support/temp_dir.h"

namespace services {
namespace {

constexpr uint8_t kReady = host::lpt::kNotBusy | host::lpt::kSelected;  // 90h

// A printer whose status answers come from a script; the last one repeats.
class ScriptedPrinter : public host::Printer {
  public:
    explicit ScriptedPrinter(std::deque<uint8_t> answers) : answers_(std::move(answers)) {}
    uint8_t status() override { return next(); }
    uint8_t print(uint8_t byte) override {
        received += char(byte);
        return next();
    }
    std::string received;

  private:
    uint8_t next() {
        uint8_t s = answers_.front();
        if (answers_.size() > 1) answers_.pop_front();
        return s;
    }
    std::deque<uint8_t> answers_;
};

TEST(PrintText, SendsEveryByteToAReadyPrinter) {
    ScriptedPrinter p({kReady});
    int16_t sent = -1, status = -1;
    const std::string line = std::string(80, 'q') + "\r\n";
    PrintText(p, 1, line, sent, status);
    EXPECT_EQ(sent, 82);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(p.received, line);
}

TEST(PrintText, FailingPrinterGetsNothing) {
    // Raw BIOS status -> the inverted status PrintText reports.
    const std::pair<uint8_t, int16_t> cases[] = {
        {host::lpt::kTimeOut, 0x41},
        {host::lpt::kIoError, 0x48},
        {host::lpt::kOutOfPaper | host::lpt::kSelected, 0x70},
        {host::lpt::kIoError | host::lpt::kAcknowledge, 0x08},
        {0x02, 0x42},  // bit 1 stops the sending too
    };
    for (auto [raw, inverted] : cases) {
        ScriptedPrinter p({raw});
        int16_t sent = -1, status = -1;
        PrintText(p, 1, "HELLO\r\n", sent, status);
        EXPECT_EQ(sent, 0) << int(raw);
        EXPECT_EQ(status, inverted) << int(raw);
        EXPECT_EQ(p.received, "") << int(raw);
    }
}

TEST(PrintText, BusyOrUnacknowledgedDoesNotStop) {
    // Not busy clear, acknowledge set, selected clear: none of bits 0, 1, 3, 5
    // after the inversion.
    for (uint8_t raw : {uint8_t(0x00), uint8_t(0x40), uint8_t(0xD0)}) {
        ScriptedPrinter p({raw});
        int16_t sent = -1, status = -1;
        PrintText(p, 1, "AB", sent, status);
        EXPECT_EQ(sent, 2) << int(raw);
        EXPECT_EQ(status, 0) << int(raw);
    }
}

TEST(PrintText, StopsWhenAByteFails) {
    // Status and print answers alternate: the third byte is refused.
    ScriptedPrinter p({kReady, kReady, kReady, kReady, kReady, host::lpt::kTimeOut});
    int16_t sent = -1, status = -1;
    PrintText(p, 1, "ABCDE", sent, status);
    EXPECT_EQ(sent, 2);
    EXPECT_EQ(status, 0x41);
    EXPECT_EQ(p.received, "ABC");  // handed over, not taken
}

TEST(PrintText, OnlyTheFirstPortExists) {
    ScriptedPrinter p({kReady});
    int16_t sent = -1, status = 0;
    PrintText(p, 2, "AB", sent, status);
    EXPECT_EQ(sent, 0);
    EXPECT_NE(status & 0x2B, 0);
    EXPECT_EQ(p.received, "");
}

TEST(PrintText, EmptyTextSendsNothingAndSucceeds) {
    ScriptedPrinter p({host::lpt::kTimeOut});
    int16_t sent = -1, status = -1;
    PrintText(p, 1, "", sent, status);
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(status, 0);
}

TEST(PrintText, ThroughAHostFileAndAFailingOne) {
    tally_test::TempDir dir;
    auto good = host::MakeFilePrinter(dir.path() / "LPT1.TXT");
    int16_t sent = -1, status = -1;
    PrintText(*good, 1, "line 1\r\n", sent, status);
    PrintText(*good, 1, "\f\f", sent, status);
    good->flush();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(dir.read("LPT1.TXT"), "line 1\r\n\f\f");

    auto bad = host::MakeFilePrinter(dir.path() / "no such folder" / "LPT1.TXT");
    PrintText(*bad, 1, "line 1\r\n", sent, status);
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(status, 0x48);  // I/O error
}

}  // namespace
}  // namespace services
