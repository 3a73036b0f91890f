#pragma once
// The model of the run-time speech library engine: four files in one folder, each checked by SHA-256
// against the table the program was built with, and the marker ".overeno" that records the check so a
// normal start costs four existence tests and reads nothing.
//
// Marker: one line per table row in table order, "<name> <digest>", joined by single line feeds, no line
// feed after the last, UTF-8, written atomically after every file was verified.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tyrka {

struct SouborModelu {
  std::string nazev;   // "encoder.onnx", …
  std::string sha256;  // 64 lower-case hexadecimal characters
};

// The table of the build ("encoder.onnx", "decoder.onnx", "joiner.onnx", "tokens.txt" with the digests
// given to CMake); empty when the build was given no digests.
std::vector<SouborModelu> tabulkaModeluSestaveni();

// The marker text for a table.
std::string textZnacky(const std::vector<SouborModelu>& tabulka);

// SHA-256 of a file as 64 lower-case hexadecimal characters, read in chunks of at most 4 MiB. Throws
// std::runtime_error (naming the file and the reason) when it cannot be opened or read. Any thread.
std::string sha256Souboru(const std::filesystem::path& soubor);

struct VolbyModelu {
  std::filesystem::path slozka;
  std::string zdroj;  // address the file names are appended to; https (http only on this computer)
  std::vector<SouborModelu> tabulka;
  // The wait after a failed try (n × 5 s). Default: sleeps.
  std::function<void(std::chrono::seconds)> cekej;
};

// Verifies the model folder and downloads what is missing or wrong (3 tries per file, waits of 5, 10 and
// 15 s after them), then writes the marker. Returns at once, reading nothing, when the marker matches and
// every file exists. Blocking: a worker thread. Throws ChybaDiktatu ("sherpa", 1) with "model <name>:
// HTTP <status>" or "model <name>: nesedí SHA-256", or the platform's error (folders, files, transport).
void stahniModel(const VolbyModelu& volby);

}  // namespace tyrka
