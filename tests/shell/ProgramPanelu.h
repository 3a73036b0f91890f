#pragma once
// Runs the built program in one of the bar's self-test modes without a display, and reads its pictures.
#include "platform/sys/Proces.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace tyrka::test {

inline std::string programTyrky() {
  const char* p = std::getenv("TYRKA_EXE");
  return p ? p : TYRKA_TEST_EXE;
}

inline sys::VysledekProcesu spustBezDispleje(const std::vector<std::string>& slova) {
  sys::Prikaz prikaz;
  prikaz.argumenty = {programTyrky()};
  prikaz.argumenty.insert(prikaz.argumenty.end(), slova.begin(), slova.end());
  // No display: the drawing modes must work on a machine without a screen.
  prikaz.pridatProstredi["DISPLAY"] = "";
  prikaz.pridatProstredi["QT_QPA_PLATFORM"] = "";
  prikaz.limit = std::chrono::seconds(120);
  return sys::spust(prikaz);
}

// Width and height from a PNG file's header; nothing when it is not a PNG.
inline std::optional<std::pair<int, int>> rozmeryPng(const std::filesystem::path& soubor) {
  std::ifstream f(soubor, std::ios::binary);
  unsigned char h[24] = {};
  if (!f.read(reinterpret_cast<char*>(h), sizeof h)) return std::nullopt;
  if (h[0] != 0x89 || h[1] != 'P' || h[2] != 'N' || h[3] != 'G') return std::nullopt;
  auto cislo = [&](int i) { return (h[i] << 24) | (h[i + 1] << 16) | (h[i + 2] << 8) | h[i + 3]; };
  return std::pair{cislo(16), cislo(20)};
}

inline std::vector<std::string> radkyTextu(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream s(text);
  for (std::string r; std::getline(s, r);) v.push_back(r);
  return v;
}

}  // namespace tyrka::test
