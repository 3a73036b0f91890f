#pragma once
// Application bundles for the self-update's tests, made in a temporary home:
//   - an installed bundle with the built program and the swap helper (hard links where the file system
//     allows, else copies) and an Info.plist of a chosen build: it runs "--hlidac" as the real one does;
//   - new bundles whose program is a small shell script (the start probe and a relaunch need no more),
//     packed as tar.gz and signed with a key made at test time;
//   - a fingerprint of a whole folder, to show a bundle byte-identical after a refusal.

#include "support/Soubory.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tyrka::test {

// An Info.plist holding CFBundleVersion `verze`.
std::string infoPlist(long verze);

// "<slozka>/<nazev>" with Contents/MacOS/ZRMTyrka (the built program), Contents/Helpers/vymena-appky,
// Contents/Info.plist of `verze` and Contents/Resources/puvodni.txt ("instalovaná <verze>"). `kopie` copies the
// files (for a bundle that is packed: a linked file changes under tar when another test links it).
std::filesystem::path nainstalujProgram(const std::filesystem::path& slozka, const std::string& nazev, long verze,
                                        bool kopie = false);

// A bundle whose program is the shell script `skript` (run for "--test-motor" and for a start), with
// Contents/Info.plist of `verze` (none when 0) and Contents/Resources/nova.txt ("nová <verze>").
std::filesystem::path vytvorSkriptovyBalicek(const std::filesystem::path& slozka, const std::string& nazev, long verze,
                                             const std::string& skript);

// Packs the entries (names relative to `odkud`, taken as written) into "<soubor>" as tar.gz.
void zabal(const std::filesystem::path& soubor, const std::filesystem::path& odkud, const std::vector<std::string>& polozky);

// Every file, folder and link below `slozka` with its content (files), target (links) or mode.
std::map<std::string, std::string> otisk(const std::filesystem::path& slozka);

// Names in `slozka` (not recursive), sorted.
std::vector<std::string> obsahSlozky(const std::filesystem::path& slozka);

// The built helper and program (from TYRKA_BUNDLE / TYRKA_EXE).
std::filesystem::path pomocnikTestu();
std::filesystem::path programTestu();

}  // namespace tyrka::test
