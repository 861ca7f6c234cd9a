#pragma once
// The process environment, read fresh on every call (a test or the program may change it).
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// The value of a variable; no value when it is not set (an empty value is a value).
std::optional<std::string> GetEnv(const std::string& name);

// Every variable of the environment as (name, value), in the environment's own order.
std::vector<std::pair<std::string, std::string>> ListEnv();

}  // namespace platform
