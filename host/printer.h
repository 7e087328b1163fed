// The first printer port. Bytes go to a sink (the host's print spooler, a
// file, or a command named by a setting); the status byte is reported as the
// BIOS printer service reports it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace host {

// BIOS printer status bits (as returned by INT 17h, before any inversion).
namespace lpt {
inline constexpr uint8_t kTimeOut = 0x01;
inline constexpr uint8_t kIoError = 0x08;
inline constexpr uint8_t kSelected = 0x10;
inline constexpr uint8_t kOutOfPaper = 0x20;
inline constexpr uint8_t kAcknowledge = 0x40;
inline constexpr uint8_t kNotBusy = 0x80;
}  // namespace lpt

class Printer {
  public:
    virtual ~Printer() = default;
    // Status as INT 17h AH=2 returns it.
    virtual uint8_t status() = 0;
    // Sends one byte (INT 17h AH=0); returns the status after the byte.
    virtual uint8_t print(uint8_t byte) = 0;
    // Hands what was printed so far to the spooler (end of a listing).
    virtual void flush() {}
    // Ends a listing as flush() does and says how it went: the status of a
    // ready printer, or the failure found at its end (a command that failed
    // after reading it all), which is then the caller's and is not reported
    // again at the next status query.
    virtual uint8_t endListing() {
        flush();
        return lpt::kNotBusy | lpt::kSelected;
    }
};

// The printer the settings name: TALLY_PRINTER is a file path, or "|command"
// for a command that reads the listing on its standard input. Without the
// setting: the host's spooler (lp or lpr) when one exists, else the file
// "LPT1.TXT" in the data folder.
std::unique_ptr<Printer> MakePrinter(const struct Settings& settings);

// How long a command may refuse to take bytes before the port reports a
// time-out, and how long the end of a listing waits for the command to finish.
inline constexpr int kPrinterTimeoutMillis = 10000;

// A printer that appends to a file (created when missing).
std::unique_ptr<Printer> MakeFilePrinter(std::filesystem::path file);

// A printer that runs `argv` (no shell; argv[0] looked up on PATH) for each
// listing and writes the listing to its standard input. Printed bytes never
// reach a command line. flush() ends the listing (the command's input is
// closed and it is waited for); a failure shows in the status bits: I/O error
// when the command cannot be started, stops reading or fails, time-out when it
// takes nothing for `timeoutMillis`.
std::unique_ptr<Printer> MakeCommandPrinter(std::vector<std::string> argv,
                                            int timeoutMillis = kPrinterTimeoutMillis);

// The host's print spooler command ("lp", else "lpr") when one is on PATH.
std::vector<std::string> FindSpooler();

}  // namespace host
