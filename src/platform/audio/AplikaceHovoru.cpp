#include "platform/audio/AplikaceHovoru.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace tyrka::audio {

namespace {

struct Alias {
  std::string_view linuxove;  // compared without letter case
  std::string_view bundle;
};

constexpr std::string_view kZoom = "us.zoom.xos";
constexpr std::string_view kTeams = "com.microsoft.teams2";
constexpr std::string_view kSlack = "com.tinyspeck.slackmacgap";
constexpr std::string_view kDiscord = "com.hnc.Discord";
constexpr std::string_view kMessenger = "com.facebook.archon";
constexpr std::string_view kChrome = "com.google.Chrome";
constexpr std::string_view kEdge = "com.microsoft.edgemac";
constexpr std::string_view kFirefox = "org.mozilla.firefox";
constexpr std::string_view kBrave = "com.brave.Browser";
constexpr std::string_view kSkype = "com.skype.skype";
constexpr std::string_view kTelegram = "ru.keepcoder.Telegram";
constexpr std::string_view kWhatsApp = "net.whatsapp.WhatsApp";

// Process binaries ("application.process.binary").
constexpr std::array kBinarky{
    Alias{"zoom", kZoom},
    Alias{"zoom.real", kZoom},
    Alias{"ZoomLauncher", kZoom},
    Alias{"teams", kTeams},
    Alias{"teams-for-linux", kTeams},
    Alias{"slack", kSlack},
    Alias{"Discord", kDiscord},
    Alias{"DiscordPTB", kDiscord},
    Alias{"DiscordCanary", kDiscord},
    Alias{"caprine", kMessenger},
    Alias{"chrome", kChrome},
    Alias{"google-chrome", kChrome},
    Alias{"google-chrome-stable", kChrome},
    Alias{"chromium", kChrome},
    Alias{"chromium-browser", kChrome},
    Alias{"msedge", kEdge},
    Alias{"microsoft-edge", kEdge},
    Alias{"microsoft-edge-stable", kEdge},
    Alias{"firefox", kFirefox},
    Alias{"firefox-esr", kFirefox},
    Alias{"firefox-bin", kFirefox},
    Alias{"brave", kBrave},
    Alias{"brave-browser", kBrave},
    Alias{"skypeforlinux", kSkype},
    Alias{"telegram-desktop", kTelegram},
    Alias{"Telegram", kTelegram},
    Alias{"whatsapp-for-linux", kWhatsApp},
};

// Application names ("application.name") that call applications give their streams.
constexpr std::array kNazvy{
    Alias{"ZOOM VoiceEngine", kZoom}, Alias{"Google Chrome", kChrome}, Alias{"Chromium", kChrome},
    Alias{"Microsoft Edge", kEdge},   Alias{"Firefox", kFirefox},      Alias{"Brave", kBrave},
    Alias{"Slack", kSlack},           Alias{"Skype", kSkype},          Alias{"Telegram Desktop", kTelegram},
};

// Application ids of sandboxed (Flatpak) builds that differ from the bundle identifier; compared
// exactly, also as a prefix followed by ".".
constexpr std::array kIdcka{
    Alias{"us.zoom.Zoom", kZoom},
    Alias{"com.github.IsmaelMartinez.teams_for_linux", kTeams},
    Alias{"com.slack.Slack", kSlack},
    Alias{"com.discordapp.Discord", kDiscord},
    Alias{"com.sindresorhus.Caprine", kMessenger},
    Alias{"org.chromium.Chromium", kChrome},
    Alias{"com.microsoft.Edge", kEdge},
    Alias{"com.skype.Client", kSkype},
    Alias{"org.telegram.desktop", kTelegram},
};

bool stejneBezVelikosti(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

// The identifier is the entry itself or one of its auxiliary processes ("entry.helper").
bool patriK(std::string_view id, std::string_view polozka) {
  if (id.empty() || polozka.empty()) return false;
  if (id == polozka) return true;
  return id.size() > polozka.size() && id.substr(0, polozka.size()) == polozka && id[polozka.size()] == '.';
}

template <size_t N>
std::optional<std::string> najdi(const std::array<Alias, N>& tabulka, std::string_view hodnota) {
  if (hodnota.empty()) return std::nullopt;
  for (const auto& a : tabulka) {
    if (stejneBezVelikosti(a.linuxove, hodnota)) return std::string(a.bundle);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> idAplikaceHovoru(const DrzitelVstupu& drzitel) {
  if (auto b = najdi(kBinarky, drzitel.binarka)) return b;
  if (!drzitel.idAplikace.empty()) {
    for (const auto& a : kIdcka) {
      if (patriK(drzitel.idAplikace, a.linuxove)) return std::string(a.bundle);
    }
  }
  return najdi(kNazvy, drzitel.nazevAplikace);
}

std::optional<std::string> hovorovaAplikace(const std::vector<DrzitelVstupu>& drzitele,
                                            const std::vector<std::string>& seznam, int vlastniPid) {
  for (const auto& d : drzitele) {
    if (d.zMonitoru) continue;
    if (d.pid && *d.pid == vlastniPid) continue;
    const std::optional<std::string> prelozene = idAplikaceHovoru(d);
    for (const auto& polozka : seznam) {
      if ((prelozene && patriK(*prelozene, polozka)) || patriK(d.idAplikace, polozka)) return polozka;
    }
  }
  return std::nullopt;
}

}  // namespace tyrka::audio
