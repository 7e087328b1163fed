// The user's keys for the quote services. A key comes from the environment
// (TALLY_KEY_<NAME>: the source's name in capitals, every character but a
// letter or digit as _) or from the key file, $XDG_CONFIG_HOME/tally/keys,
// a line "NAME KEY" per source ("#" begins a comment). The key file is
// refused while its group or others may read it, as ssh refuses a key.
//
// A key is never shown: messages and URLs that reach the user carry
// MaskKey's text in its place.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace fetch {

// "TALLY_KEY_ALPHAVANTAGE" for alphavantage.
std::string KeyVariable(std::string_view source);

// Whether a variable name is one of the keys' (the environment of outside
// programs goes without them).
bool IsKeyVariable(std::string_view name);

// The text shown where a key stood.
inline constexpr std::string_view kHiddenKey = "********";

// The key of `source`: the variable first, then the file (`keyFile`, or by
// default the one in the configuration folder). True with `key` empty when
// neither has one; false with the reason when the file cannot be used.
bool FindKey(std::string_view source, const std::filesystem::path& keyFile, std::string& key,
             std::string& error);

// `text` with every occurrence of `key` (and of its percent-encoded form)
// replaced by kHiddenKey.
std::string MaskKey(std::string text, std::string_view key);

}  // namespace fetch
