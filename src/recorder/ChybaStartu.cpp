#include "recorder/ChybaStartu.h"

#include <cerrno>
#include <optional>
#include <system_error>

#include "platform/audio/ChybaZvuku.h"
#include "platform/audio/PopisChybyZvuku.h"
#include "platform/media/ChybaMedia.h"

namespace tyrka {

namespace {

namespace fs = std::filesystem;

// The system error behind a failure of the file system or of a media writer (FFmpeg passes it on negated).
std::optional<int> cisloChyby(const std::exception& chyba) {
  if (const auto* e = dynamic_cast<const std::system_error*>(&chyba)) {
    if (e->code().category() == std::generic_category() || e->code().category() == std::system_category())
      return e->code().value();
    return std::nullopt;
  }
  if (const auto* m = dynamic_cast<const media::ChybaMedia*>(&chyba)) {
    // FFmpeg's own codes are tags far below any errno.
    if (m->kod() < 0 && m->kod() > -4096) return -m->kod();
  }
  return std::nullopt;
}

// The folder to name: the nearest existing one on the way to what could not be made (the folder that
// refused), else the recordings root.
fs::path slozkaChyby(const std::exception& chyba, const fs::path& koren) {
  fs::path kde = koren;
  if (const auto* e = dynamic_cast<const fs::filesystem_error*>(&chyba); e && !e->path1().empty()) kde = e->path1();
  std::error_code ec;
  while (!kde.empty() && kde != kde.root_path() && !fs::is_directory(kde, ec)) kde = kde.parent_path();
  return kde.empty() ? koren : kde;
}

std::string textSouboru(int cislo, const fs::path& slozka) {
  const std::string kde = " (" + slozka.string() + ")";
  switch (cislo) {
    case EACCES:
    case EPERM:
      return "Do složky s nahrávkami nejde zapisovat" + kde + ". Zkontroluj, že k ní máš právo zápisu.";
    case EROFS:
      return "Složka s nahrávkami je jen pro čtení" + kde + ". Nahrávky potřebují disk, na který jde zapisovat.";
    case ENOSPC:
    case EDQUOT:
      return "Na disku se složkou s nahrávkami není místo" + kde + ". Uvolni místo a zkus to znovu.";
    case ENOTDIR:
    case EEXIST:
      return "Složku pro nahrávku nejde vytvořit" + kde + ": v cestě k ní leží soubor se stejným jménem.";
    default:
      return "Soubor nahrávky nejde vytvořit" + kde + " (chyba systému " + std::to_string(cislo) + ").";
  }
}

}  // namespace

std::string textChybyStartu(const std::exception& chyba, const fs::path& koren) {
  if (const auto cislo = cisloChyby(chyba)) return textSouboru(*cislo, slozkaChyby(chyba, koren));
  if (dynamic_cast<const audio::ChybaZvuku*>(&chyba)) {
    return "Zvuk nejde nahrávat: " + audio::popisChybyZvuku(chyba.what()) +
           ". Zkontroluj v nastavení zvuku, že je vybraný a zapnutý mikrofon i výstup zvuku.";
  }
  const std::string text = chyba.what();
  if (text.rfind("X11: ", 0) == 0) return "Obrazovku nejde nahrávat: " + text.substr(5) + ".";
  if (dynamic_cast<const media::ChybaMedia*>(&chyba)) return "Soubor nahrávky nejde připravit (" + text + ").";
  return text;
}

}  // namespace tyrka
