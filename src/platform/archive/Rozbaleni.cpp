#include "platform/archive/Rozbaleni.h"

#include <archive.h>
#include <archive_entry.h>

#include <sys/stat.h>

#include <memory>
#include <string_view>
#include <vector>

namespace tyrka::archive {

namespace {

using Cteni = std::unique_ptr<struct archive, decltype(&archive_read_free)>;
using Zapis = std::unique_ptr<struct archive, decltype(&archive_write_free)>;

std::vector<std::string_view> casti(std::string_view cesta) {
  std::vector<std::string_view> vysledek;
  std::size_t od = 0;
  while (od <= cesta.size()) {
    const std::size_t lomitko = cesta.find('/', od);
    const std::size_t konec = lomitko == std::string_view::npos ? cesta.size() : lomitko;
    if (konec > od) vysledek.push_back(cesta.substr(od, konec - od));
    if (lomitko == std::string_view::npos) break;
    od = lomitko + 1;
  }
  return vysledek;
}

bool nazevUvnitr(std::string_view nazev) {
  if (nazev.empty() || nazev.front() == '/') return false;
  const auto c = casti(nazev);
  if (c.empty()) return false;
  for (auto k : c)
    if (k == "..") return false;
  return true;
}

bool odkazDolu(std::string_view cil) {
  if (cil.empty() || cil.front() == '/') return false;
  const auto c = casti(cil);
  bool neco = false;
  for (auto k : c) {
    if (k == "..") return false;
    if (k != ".") neco = true;
  }
  return neco;
}

[[noreturn]] void poskozeny(struct archive* a, const std::string& co) {
  const char* text = a ? archive_error_string(a) : nullptr;
  throw ChybaArchivu(DuvodOdmitnuti::poskozeny, {}, co + ": " + (text ? text : "neznámá chyba"));
}

Cteni otevri(const std::filesystem::path& archiv) {
  Cteni a(archive_read_new(), &archive_read_free);
  if (!a) throw ChybaArchivu(DuvodOdmitnuti::poskozeny, {}, "archiv: nedostatek paměti");
  archive_read_support_format_zip(a.get());
  archive_read_support_format_tar(a.get());
  archive_read_support_format_gnutar(a.get());
  archive_read_support_filter_gzip(a.get());
  if (archive_read_open_filename(a.get(), archiv.c_str(), 1 << 16) != ARCHIVE_OK)
    poskozeny(a.get(), "archiv nejde otevřít");
  return a;
}

// The next entry's header; null at the end. Throws for a damaged archive.
struct archive_entry* dalsiPolozka(struct archive* a) {
  struct archive_entry* e = nullptr;
  const int r = archive_read_next_header(a, &e);
  if (r == ARCHIVE_EOF) return nullptr;
  if (r != ARCHIVE_OK && r != ARCHIVE_WARN) poskozeny(a, "archiv nejde přečíst");
  return e;
}

Polozka popis(struct archive_entry* e) {
  Polozka p;
  const char* nazev = archive_entry_pathname(e);
  p.nazev = nazev ? nazev : "";
  p.rezim = static_cast<unsigned>(archive_entry_mode(e)) & 07777u;
  if (const char* pevny = archive_entry_hardlink(e)) {
    p.druh = Polozka::Druh::pevnyOdkaz;
    p.cilOdkazu = pevny;
    return p;
  }
  switch (archive_entry_filetype(e)) {
    case AE_IFREG:
      p.druh = Polozka::Druh::soubor;
      break;
    case AE_IFDIR:
      p.druh = Polozka::Druh::slozka;
      break;
    case AE_IFLNK: {
      p.druh = Polozka::Druh::odkaz;
      const char* cil = archive_entry_symlink(e);
      p.cilOdkazu = cil ? cil : "";
      break;
    }
    default:
      p.druh = Polozka::Druh::jina;
  }
  return p;
}

}  // namespace

std::optional<DuvodOdmitnuti> overPolozku(const Polozka& p) {
  if (!nazevUvnitr(p.nazev)) return DuvodOdmitnuti::cestaMimoSlozku;
  if (p.druh == Polozka::Druh::jina) return DuvodOdmitnuti::nepovolenaPolozka;
  if (p.druh != Polozka::Druh::odkaz && (p.rezim & 07000u) != 0) return DuvodOdmitnuti::nepovolenaPolozka;
  if (p.druh == Polozka::Druh::odkaz && !odkazDolu(p.cilOdkazu)) return DuvodOdmitnuti::cestaMimoSlozku;
  if (p.druh == Polozka::Druh::pevnyOdkaz && !nazevUvnitr(p.cilOdkazu)) return DuvodOdmitnuti::cestaMimoSlozku;
  return std::nullopt;
}

void rozbal(const std::filesystem::path& archiv, const std::filesystem::path& cil) {
  // First pass: every entry's header, nothing written.
  {
    Cteni a = otevri(archiv);
    while (struct archive_entry* e = dalsiPolozka(a.get())) {
      const Polozka p = popis(e);
      if (auto duvod = overPolozku(p)) {
        const std::string text = *duvod == DuvodOdmitnuti::cestaMimoSlozku ? "cesta mimo složku: " : "nepovolená položka: ";
        throw ChybaArchivu(*duvod, p.nazev, text + p.nazev);
      }
      // Reading the data too finds a cut-off or corrupted archive before the second pass writes anything.
      if (archive_read_data_skip(a.get()) != ARCHIVE_OK) poskozeny(a.get(), "archiv nejde přečíst");
    }
  }

  // Second pass: extraction below `cil`, with libarchive's own refusals of ".." and of writing through a
  // link, and without owners or special bits. Names are made absolute below the folder's real path (the
  // check above already refused absolute names), because libarchive resolves relative names against the
  // process's working folder and walks every component for links.
  Cteni a = otevri(archiv);
  Zapis w(archive_write_disk_new(), &archive_write_free);
  if (!w) throw ChybaArchivu(DuvodOdmitnuti::poskozeny, {}, "archiv: nedostatek paměti");
  archive_write_disk_set_options(w.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                              ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_NO_OVERWRITE);
  archive_write_disk_set_standard_lookup(w.get());
  std::error_code chyba;
  const auto skutecny = std::filesystem::canonical(cil, chyba);
  if (chyba) throw ChybaArchivu(DuvodOdmitnuti::poskozeny, {}, "rozbalení do \"" + cil.string() + "\": " + chyba.message());
  const std::string koren = skutecny.string() + "/";
  while (struct archive_entry* e = dalsiPolozka(a.get())) {
    const Polozka p = popis(e);
    if (overPolozku(p)) throw ChybaArchivu(DuvodOdmitnuti::poskozeny, p.nazev, "archiv se mezi čteními změnil");
    archive_entry_set_pathname(e, (koren + p.nazev).c_str());
    if (p.druh == Polozka::Druh::pevnyOdkaz) archive_entry_set_hardlink(e, (koren + p.cilOdkazu).c_str());
    archive_entry_set_mode(e, archive_entry_filetype(e) | (static_cast<mode_t>(p.rezim) & 0777u));
    if (archive_write_header(w.get(), e) != ARCHIVE_OK) poskozeny(w.get(), "rozbalení " + p.nazev);
    if (archive_entry_size(e) > 0 && p.druh == Polozka::Druh::soubor) {
      const void* blok = nullptr;
      size_t delka = 0;
      la_int64_t posun = 0;
      for (;;) {
        const int rr = archive_read_data_block(a.get(), &blok, &delka, &posun);
        if (rr == ARCHIVE_EOF) break;
        if (rr != ARCHIVE_OK) poskozeny(a.get(), "archiv nejde přečíst");
        if (archive_write_data_block(w.get(), blok, delka, posun) != ARCHIVE_OK)
          poskozeny(w.get(), "rozbalení " + p.nazev);
      }
    }
    if (archive_write_finish_entry(w.get()) != ARCHIVE_OK) poskozeny(w.get(), "rozbalení " + p.nazev);
  }
  if (archive_write_close(w.get()) != ARCHIVE_OK) poskozeny(w.get(), "rozbalení");
}

}  // namespace tyrka::archive
