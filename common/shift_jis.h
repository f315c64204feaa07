#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tarvelo {

// Bytes in Shift-JIS as Windows writes it (code page 932), as UTF-8; nothing where a byte or a
// pair of bytes is no character there (also a pair cut off at the end). The platform's own
// converter does the work: iconv on Linux, MultiByteToWideChar on Windows.
std::optional<std::string> shift_jis_to_utf8(std::span<const std::uint8_t> bytes);

} // namespace tarvelo
