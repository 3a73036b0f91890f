#pragma once
// The application bundle on disk: its names, where the running one is, the helper that swaps it, and the
// leftovers of a swap beside it.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tyrka {

// The bundle's current file name.
inline constexpr std::string_view nazevAppky = "Uxo Týrka.app";
// Earlier bundle file names, in this order: "UxoMluvka.app", "ZRM Týrka.app".
const std::vector<std::string>& stareNazvyAppky();
// The current name followed by the earlier ones: the order in which a bundle is looked for.
std::vector<std::string> kandidatiAppky();

// The unpack folders of the self-update are made beside the bundle under this prefix (+ six characters).
inline constexpr std::string_view predponaRozbaleni = ".zrm-tyrka-aktualizace-";

// The bundle of the running program: the folder three levels above the executable when that one lies at
// "<bundle>.app/Contents/MacOS/<program>"; nothing for a program outside a bundle. Any thread.
std::optional<std::filesystem::path> balicekAplikace();

// The record an installation leaves beside its bundle ("<prefix>/lib/uxo-tyrka/instalace.txt"): what it put
// outside that folder and the folders it made, for the uninstall.
inline constexpr std::string_view zaznamInstalace = "instalace.txt";

// Whether the bundle at this path is installed, so that it gets the update watcher, the launch at login and
// the rename: a ".app" folder beside an installation's record (any prefix) or inside an "Applications"
// folder, and not in a build folder (no "CMakeCache.txt" beside it). Any thread; a few file tests.
bool jeNainstalovany(const std::filesystem::path& balicek);

// "<bundle>/Contents/MacOS/ZRMTyrka", "<bundle>/Contents/Helpers/vymena-appky", "<bundle>/Contents/Info.plist".
std::filesystem::path programBalicku(const std::filesystem::path& balicek);
std::filesystem::path pomocnikVymeny(const std::filesystem::path& balicek);
std::filesystem::path infoBalicku(const std::filesystem::path& balicek);

// Removes what a swap leaves beside `balicek` once it is over: "<name>.stara" for every candidate name and
// our unpack folders (only folders owned by us). Called by a launch that shows its bar and by the watcher,
// both holding the one-instance lock, so no swap is running. Returns what it removed. Any thread; blocks.
std::vector<std::filesystem::path> uklidVedleBalicku(const std::filesystem::path& balicek);

}  // namespace tyrka
