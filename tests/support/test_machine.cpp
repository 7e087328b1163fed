/*
 * Builds a host::Machine from a headless backend, a DosFs and a RecordingPrinter; TestMachine's
 * accessors then cast the parts back to their test types or read the machine's screen.
 */
#include "tests/support/test_machine.h"

#include "host/dos_fs.h"

namespace tally_test {

uint8_t RecordingPrinter::status() {
    const bool failed = failAfter >= 0 && static_cast<long>(printed.size()) >= failAfter;
    return failed ? failStatus : readyStatus;
}

uint8_t RecordingPrinter::print(uint8_t byte) {
    // With failAfter 3 the third byte is stored but already returns failStatus, as status() runs
    // after the append; a fourth is dropped. With 0 nothing is stored.
    if (failAfter < 0 || static_cast<long>(printed.size()) < failAfter) {
        printed += static_cast<char>(byte);
    }
    return status();
}

std::unique_ptr<host::Machine> MakeHeadlessMachine(const std::filesystem::path& dataFolder,
                                                   const host::HeadlessBackend::Options& options) {
    return MakeHeadlessMachine(dataFolder, std::make_unique<host::HeadlessBackend>(options));
}

std::unique_ptr<host::Machine> MakeHeadlessMachine(const std::filesystem::path& dataFolder,
                                                   std::unique_ptr<host::HeadlessBackend> backend) {
    std::vector<host::DriveMapping> drives{{'C', dataFolder}};
    return std::make_unique<host::Machine>(std::move(backend),
                                           std::make_unique<host::DosFs>(std::move(drives), 'C'),
                                           std::make_unique<RecordingPrinter>());
}

// data_ is declared before machine_, so the folder exists when the machine is built and is removed
// only after the machine is gone.
TestMachine::TestMachine(const host::HeadlessBackend::Options& options)
    : machine_(MakeHeadlessMachine(data_.path(), options)) {}

host::HeadlessBackend& TestMachine::backend() {
    return dynamic_cast<host::HeadlessBackend&>(machine_->backend());
}

RecordingPrinter& TestMachine::printer() {
    return dynamic_cast<RecordingPrinter&>(machine_->printer());
}

std::string TestMachine::rowText(int row, int page) const {
    return host::RowText(machine_->screen(), page, row);
}

std::string TestMachine::textAt(int row, int col, int length, int page) const {
    return host::TextAt(machine_->screen(), page, row, col, length);
}

uint8_t TestMachine::attrAt(int row, int col, int page) const {
    // attr() is given 0-based positions, so row 1, column 1 becomes 0, 0, while the host text
    // helpers above take the 1-based values unchanged.
    return machine_->screen().attr(page, row - 1, col - 1);
}

}  // namespace tally_test
