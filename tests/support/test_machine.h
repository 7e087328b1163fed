// A machine for tests: the headless backend (scripted keys, cells and sounds
// in memory, a virtual clock), a temporary data folder as drive C:, and a
// printer that records what it gets.
//
//     tally_test::TestMachine t;
//     t.backend().key("F1").then([&] { EXPECT_EQ(t.rowText(1).substr(0, 4), "Help"); });
//     RunTheProgram(t.machine());
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/headless.h"
#include "host/machine.h"
#include "host/printer.h"
#include "tests/support/temp_dir.h"

namespace tally_test {

// The first printer port for tests: keeps the bytes; its status is what the
// test sets, and may turn to `failStatus` once `failAfter` bytes were taken.
class RecordingPrinter : public host::Printer {
  public:
    static constexpr uint8_t kReady = host::lpt::kNotBusy | host::lpt::kSelected;

    uint8_t status() override;
    uint8_t print(uint8_t byte) override;
    void flush() override { ++flushes; }

    std::string printed;
    uint8_t readyStatus = kReady;
    long failAfter = -1;  // bytes taken before the status turns; -1 never
    uint8_t failStatus = host::lpt::kOutOfPaper | host::lpt::kSelected;
    int flushes = 0;
};

// A machine over a data folder (drive C:, the current drive).
std::unique_ptr<host::Machine> MakeHeadlessMachine(
    const std::filesystem::path& dataFolder,
    const host::HeadlessBackend::Options& options = host::HeadlessBackend::Options{});
// The same on a backend of the test's own (one derived from the headless
// backend that adds behaviour of its own).
std::unique_ptr<host::Machine> MakeHeadlessMachine(const std::filesystem::path& dataFolder,
                                                   std::unique_ptr<host::HeadlessBackend> backend);

// A machine with its own temporary data folder.
class TestMachine {
  public:
    explicit TestMachine(
        const host::HeadlessBackend::Options& options = host::HeadlessBackend::Options{});

    host::Machine& machine() { return *machine_; }
    host::HeadlessBackend& backend();
    RecordingPrinter& printer();
    const TempDir& data() const { return data_; }

    // The screen as the program left it, 1-based rows and columns.
    std::string rowText(int row, int page = 0) const;
    std::string textAt(int row, int col, int length, int page = 0) const;
    uint8_t attrAt(int row, int col, int page = 0) const;

  private:
    TempDir data_;
    std::unique_ptr<host::Machine> machine_;
};

}  // namespace tally_test
