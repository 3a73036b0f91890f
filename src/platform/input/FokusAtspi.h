#pragma once
// Whether the focused element of the desktop takes text, asked through the desktop's accessibility service
// (AT-SPI over D-Bus): the accessibility bus is found through "AT_SPI_BUS_ADDRESS" or the session bus's
// org.a11y.Bus, the registry lists the applications, the active window of one of them holds the focused
// element, and its states tell whether the user can edit it. Without the service (no session bus, no
// accessibility bus, or applications that do not register) the answer is "unknown".

#include <chrono>
#include <optional>
#include <string>

namespace tyrka::input {

enum class FokusTextu {
  zapisovatelny,    // the focused element is editable (and not read-only)
  nezapisovatelny,  // the active window was found and its focus takes no text, or it has none
  neznamy,          // no accessibility service, or no registered application has the active window
};

struct DotazAtspi {
  // Session bus address; empty: the process's session bus (DBUS_SESSION_BUS_ADDRESS).
  std::string sezeni;
  // The whole query gives up after this long (every call is bounded by what is left).
  std::chrono::milliseconds limit{400};
};

// Blocks up to `limit`. Any thread. This process's own windows are skipped (its accessibility answers come
// from its own main thread, which may be the one asking): ask the toolkit for those.
FokusTextu fokusAtspi(const DotazAtspi& dotaz = {});

// The accessibility service runs: the accessibility bus is found and its registry answers (lists the
// registered applications). Blocks up to `limit`. Any thread.
bool registrAtspiOdpovida(const DotazAtspi& dotaz = {});

// Asks the desktop to switch its accessibility service on (the session bus's org.a11y.Status "IsEnabled"
// set to true), as the desktop's own accessibility settings do. Returns whether the bus took the request.
// Blocks up to `limit`. Any thread.
bool zapniPristupnost(const DotazAtspi& dotaz = {});

}  // namespace tyrka::input
