#pragma once
// Ed25519 detached signatures over the exact bytes of a file: how the self-update knows that a downloaded
// archive is the one the company signed. Keys and signatures travel as standard base64 text.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tyrka::crypto {

// Standard base64 (RFC 4648 alphabet, padding required, no line breaks) to bytes; nothing when the text
// is not exactly that. Any thread.
std::optional<std::string> zBase64(std::string_view text);

// Whether `podpis` (64 raw bytes) is a valid Ed25519 signature of the whole content of `soubor` under the
// public key `verejnyKlic` (32 raw bytes). False for a key or signature of the wrong length. Throws
// std::runtime_error carrying the path and the system's or OpenSSL's text when the file cannot be read or
// the check cannot be set up. Any thread; blocks on disk I/O (the file is mapped, not copied).
bool overEd25519(const std::filesystem::path& soubor, std::string_view verejnyKlic, std::string_view podpis);

}  // namespace tyrka::crypto
