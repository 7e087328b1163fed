// The one way each program's main ends: what a program's run function
// returns, or, when an exception escapes it (a failure nobody foresaw), exit
// 1 with one line on standard error that names the program.
#pragma once

#include <functional>
#include <iosfwd>
#include <string_view>

namespace app {

[[nodiscard]] int GuardedMain(std::string_view program, std::ostream& err,
                              const std::function<int()>& run) noexcept;

}  // namespace app
