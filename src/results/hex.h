// Hexadecimal text of digests: written in lowercase, two digits per byte,
// first byte first; read in either case.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

std::string hexEncode(std::span<const uint8_t> bytes);

// nullopt for an odd number of digits or any character that is no hex
// digit; an empty text gives no bytes.
std::optional<std::vector<uint8_t>> hexDecode(std::string_view text);
