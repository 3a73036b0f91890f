#pragma once
// What the onboarding wizard's screen shows of its neighbours, filled by the application's core: the dictation
// key of the settings model (the key step) and the user's organisations with the connector address of the active
// one (the organisation and connector steps). The screen never reaches the settings model or the organisation
// chooser itself. Main thread.
//
//   SousedePruvodce s{.klavesa = …, .nastavKlavesu = …, .organizace = …, .priZmene = …};
//   new PruvodceView(data, std::move(s), vzhled, okoli, rodic);

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/Nastaveni.h"

class QObject;

namespace tyrka {

// The organisations as the chooser has them now.
struct OrganizacePruvodce {
  struct Polozka {
    std::string id;
    std::string nazev;
  };
  std::vector<Polozka> seznam;
  std::optional<std::string> aktivni;        // the active organisation's id
  std::optional<std::string> nazevAktivni;   // its name, when it is in the list
  std::optional<std::string> mcp;            // the connector address of the chooser's last load …
  std::optional<std::string> mcpOrganizace;  // … and the organisation that load answered for
  bool nacita = false;                       // a load runs now
};

struct SousedePruvodce {
  // The dictation key as the settings model holds it, and a new one stored through the model (which prepares
  // the engine again). Empty: the key is "vypnuto" and a choice does nothing.
  std::function<DiktovaciKlavesa()> klavesa{};
  std::function<void(DiktovaciKlavesa)> nastavKlavesu{};
  // Empty: the user has no organisations (the chooser does not exist).
  std::function<OrganizacePruvodce()> organizace{};
  // Runs `obnov` after every change of the settings model or the organisations, for as long as `kontext` lives.
  std::function<void(QObject* kontext, std::function<void()> obnov)> priZmene{};
};

}  // namespace tyrka
