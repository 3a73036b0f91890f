#pragma once
// SHA-256 digests for checking bodies and files in tests: the program's own digest (platform/crypto) plus a
// file slice reader.

#include "platform/crypto/Sha256.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace tyrka::test {

// An incremental digest: add pieces, then read the lower-case hex text once.
using crypto::Sha256;
// Lower-case hex SHA-256 of the bytes.
using crypto::sha256Hex;

// Lower-case hex SHA-256 of a file slice (read piece by piece). Throws std::runtime_error when unreadable.
std::string sha256SouboruHex(const std::filesystem::path& cesta, std::uint64_t posun = 0,
                             std::optional<std::uint64_t> delka = std::nullopt);

}  // namespace tyrka::test
