// An environment variable set (or unset) for the life of an object, for tests
// of what the program reads from the environment.
#pragma once

#include <optional>
#include <string>

namespace tally_test {

// Sets the variable `name` to `value` (unsets it for nullopt) and puts back
// what it was when the object goes.
class ScopedEnv {
  public:
    ScopedEnv(std::string name, const std::optional<std::string>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    void set(const std::optional<std::string>& value) const;

    std::string name_;
    std::optional<std::string> old_;
};

}  // namespace tally_test
