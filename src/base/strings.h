// Small text helpers shared by every subsystem.
#pragma once

#include <string>
#include <vector>

// The items with sep between each two.
std::string joinStrings(const std::vector<std::string>& items, const std::string& sep);
