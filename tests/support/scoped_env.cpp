/*
 * Saves the variable's old value before changing it, so the destructor can restore it through the
 * same set().
 */
#include "tests/support/scoped_env.h"

#include <stdlib.h>

namespace tally_test {

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
    // Null means the variable was unset; old_ then stays empty and the destructor unsets it again.
    if (const char* old = ::getenv(name_.c_str())) old_ = old;
    set(value);
}

ScopedEnv::~ScopedEnv() { set(old_); }

void ScopedEnv::set(const std::optional<std::string>& value) const {
    if (value) {
        ::setenv(name_.c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(name_.c_str());
    }
}

}  // namespace tally_test
