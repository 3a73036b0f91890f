#pragma once
// Writes working-format samples (48 kHz, mono, 32-bit float) into a new audio file of one of four kinds.
//
//   CisteniZvuku::Zapis z(cesta, CisteniZvuku::Zapis::Typ::caf);  // any old file at `cesta` is deleted first
//   z.zapis(vzorky, n);                                             // throws the media layer's error
//   z.zavri();                                                      // completes the file on disk
//
//   caf     32-bit float PCM, 48,000 Hz, 1 channel (intermediate tracks; in a WAV container when the
//           name ends in ".wav", otherwise in CAF)
//   wav     16-bit PCM little-endian, 48,000 Hz, 1 channel (chunks for the noise-suppression tool)
//   aac128  AAC in m4a, 48,000 Hz, 1 channel, 128 kbit/s (the cleaned mix)
//   aac96   AAC in m4a, 48,000 Hz, 1 channel, 96 kbit/s (per-source tracks)
//
// The file appears under its name when it is closed (zavri(), or the destructor of a writer not closed:
// what was written until then, for example before an error or an interruption, is kept). A failure to
// complete the file is thrown by zavri() rather than lost. Owner thread only.

#include <cstdint>
#include <filesystem>
#include <memory>

namespace tyrka::media {
class ZapisZvuku;
}

namespace tyrka::CisteniZvuku {

class Zapis final {
 public:
  enum class Typ { caf, wav, aac128, aac96 };
  static constexpr int kKus = 65536;  // samples per write

  // Throws the media layer's error when the file cannot be created.
  Zapis(const std::filesystem::path& soubor, Typ typ);
  ~Zapis();
  Zapis(const Zapis&) = delete;
  Zapis& operator=(const Zapis&) = delete;

  // Appends n samples (n < 1 does nothing). After zavri(): Chyba "zápis už je zavřený".
  void zapis(const float* vzorky, int64_t n);

  // Completes and closes the file; later calls do nothing. Throws the media layer's error when the file
  // cannot be completed (it is closed all the same).
  void zavri();

 private:
  std::unique_ptr<media::ZapisZvuku> f_;
};

}  // namespace tyrka::CisteniZvuku
