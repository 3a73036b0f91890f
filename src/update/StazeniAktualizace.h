#pragma once
// Carrying a newer build from the service to a verified bundle on disk, blocking, for a worker thread:
// asks "api/aktualizace", downloads "api/aktualizace/stahnout" into a fresh unpack folder beside the
// installed bundle, checks the Ed25519 signature of the downloaded bytes before anything is unpacked,
// unpacks with every entry checked, finds the bundle, accepts only a higher build from its Info.plist, and
// lets the new program prove it starts ("--test-motor" ends with 0 within 30 s). Every refusal removes the
// unpack folder and is logged once (OdmitnutiAktualizace).

#include "platform/net/Http.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace tyrka {

// The request for an update endpoint ("api/aktualizace" or "api/aktualizace/stahnout"): GET, the client
// header, "Authorization: Bearer <token>", 600 s idle. Any thread.
net::Pozadavek dotazAktualizace(std::string_view server, std::string_view cesta, std::string_view token);

// The public key updates are checked against (base64 of 32 bytes): "ZRM_TEST_KLIC_AKTUALIZACE" when set and
// the service address `server` is on this computer (tests), else the build's TYRKA_KLIC_AKTUALIZACE;
// nothing when that is empty. Any thread.
std::optional<std::string> klicAktualizaci(std::string_view server);

// The download never grows past the size the feed states ("velikost", bytes), nor past this ceiling; and it
// starts only when the bundle's volume keeps this much free beyond it (that disk may hold the recordings).
inline constexpr std::uint64_t kStropAktualizace_B = 1ull << 30;
inline constexpr std::uint64_t kRezervaDiskuAktualizace_B = 1ull << 30;

struct ParametryStazeni {
  std::string server;          // base address of the service
  std::string token;
  std::filesystem::path balicek;  // the installed bundle; the unpack folder is made beside it
  std::int64_t vlastniVerze = 0;
  std::optional<std::string> klic;  // base64 public key; nothing installs nothing
  std::chrono::milliseconds limitSondy{30000};
  std::uint64_t strop_B = kStropAktualizace_B;
  std::uint64_t rezervaDisku_B = kRezervaDiskuAktualizace_B;
  std::chrono::system_clock::time_point ted = std::chrono::system_clock::now();
};

struct VysledekStazeni {
  std::optional<std::filesystem::path> balicek;  // the verified new bundle inside its unpack folder
  std::optional<std::int64_t> verzeSluzby;       // "verze" of the reply, when it came
  std::optional<std::int64_t> minimalni;         // "minimalni" of the reply, when present
  std::optional<std::string> odmitnuti;          // the refusal line, when this call logged one
};

// The service's newest build ("verze" of "api/aktualizace"); nothing when the request fails, the reply
// is not 200 or "verze" is no integer. Blocking; any thread but the main one.
std::optional<std::int64_t> verzeNaSluzbe(std::string_view server, std::string_view token, std::stop_token stop = {});

// The whole way from the question to a verified bundle. Never throws. Blocking; any thread but the main one.
VysledekStazeni stahniAktualizaci(const ParametryStazeni& p, std::stop_token stop = {});

}  // namespace tyrka
