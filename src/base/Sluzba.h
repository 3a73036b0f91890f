#pragma once
// What every request to the service shares: the base address, the program's build number, the login
// token kept in one small file, and the request builder that adds the client header.

#include "platform/net/Http.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tyrka {

// The service as a component that talks to it sees it: the base address and where the current login token
// comes from. The application composes it once (SluzbaTyrky::zeSouboru()) and hands it to the constructor of
// each such component; a test hands its own (a fake service's address, a token it controls). Copyable; any
// thread, as far as `token` is.
struct SluzbaTyrky {
  // The base address, without a trailing "/"; components append relative paths to it ("api/ja").
  std::string adresa;
  // The login token as it is now, asked before each request, so that a sign-out or another account counts
  // at the next request; nothing when signed out. Unset: never signed in.
  std::function<std::optional<std::string>()> token;

  // The token now (nothing when `token` is unset or gives nothing).
  std::optional<std::string> tokenTed() const { return token ? token() : std::nullopt; }
  bool prihlaseno() const { return tokenTed().has_value(); }

  // The program's own service: serverTyrky() taken now, tokenTyrky() read anew at each ask. Any thread.
  static SluzbaTyrky zeSouboru();
};

// The notice posted (on the main thread, after the call returned) whenever the login token is stored
// or removed.
inline constexpr std::string_view zmenaPrihlaseni = "cz.zubrovnik.tyrka.prihlaseni";

// The service's base address: "ZRM_SERVER" when set and acceptable, else the build's default. Only https
// is accepted, plain http only to this computer (tests); a refused address is logged once and the
// default is used. Components append relative paths to it ("api/ja"). Any thread.
std::string serverTyrky();

// The build default the program was built with.
std::string_view vychoziServerTyrky();

// The program's build number: CFBundleVersion of "Contents/Info.plist" beside the running executable,
// when it is a string that reads completely as a decimal integer; 0 otherwise. Read once. Any thread.
std::int64_t verzeTyrky();

// The same reading applied to a given Info.plist file / to its text (tests, the self-update).
std::int64_t verzeZInfoPlist(const std::filesystem::path& soubor);
std::int64_t verzeZTextuInfoPlist(std::string_view xml);

// The token file: the path in "ZRM_TYRKA_TOKEN_SOUBOR" when that variable is present (whatever its
// value), else ".config/zrm-tyrka/token" in the home folder. Any thread.
std::filesystem::path souborTokenuTyrky();

// The login token, read anew from the file on every call, trimmed of white space and line breaks at both
// ends; nothing for a missing, unreadable, non-UTF-8 or blank file. Any thread.
std::optional<std::string> tokenTyrky();

// Stores the token exactly as given (mode 0600 from its creation, atomically), or, for an empty text,
// deletes the file (sign-out). Then posts `zmenaPrihlaseni` once, also when the write failed. Returns
// whether the file now says what was asked; a failed write is logged (without the token). Any thread.
bool ulozTokenTyrky(std::string_view token);

// "mac/" + build number: the value of the client header "X-Uxo-Klient".
std::string klientTyrky();

// A GET request for the address with the time-out and the one header "X-Uxo-Klient". Callers add
// "Authorization" and "x-uxo-org" themselves. Any thread.
net::Pozadavek pozadavekTyrky(std::string url, double casovyLimit_s);

}  // namespace tyrka
