#include "video/SlepeniCasti.h"

#include <fcntl.h>
#include <stdio.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <exception>
#include <system_error>

#include "base/OrgNahravky.h"
#include "platform/media/InfoMedia.h"
#include "base/Cas.h"
#include "platform/sys/Log.h"
#include "video/Slepovani.h"

namespace tyrka {

namespace fs = std::filesystem;
using Hodiny = std::chrono::system_clock;

namespace {

// Moves without ever replacing an existing file; EEXIST when the destination is taken.
std::error_code presunBezPrepsani(const fs::path& z, const fs::path& na) {
  if (::renameat2(AT_FDCWD, z.c_str(), AT_FDCWD, na.c_str(), RENAME_NOREPLACE) == 0) return {};
  const int e = errno;
  if (e != EINVAL && e != ENOSYS) return {e, std::generic_category()};
  // A file system without the no-replace flag: check first (nothing else writes this folder during the stop).
  std::error_code ec;
  if (fs::exists(na, ec) || fs::is_symlink(na, ec)) return {EEXIST, std::generic_category()};
  fs::rename(z, na, ec);
  return ec;
}

std::string spoj(const std::vector<fs::path>& casti) {
  std::string s;
  for (const auto& c : casti) {
    if (!s.empty()) s += ", ";
    s += c.filename().string();
  }
  return s;
}

// The movie's name without its extensions: "2026-03-02_09-15-00.mov" → "2026-03-02_09-15-00".
std::string zakladJmena(const fs::path& film) {
  fs::path p = film.filename();
  for (int i = 0; i < 2 && p.has_extension(); ++i) p = p.stem();
  return p.string();
}

NastrojeSlepeniCasti doplnene(const NastrojeSlepeniCasti& n) {
  NastrojeSlepeniCasti v = n;
  if (!v.slep)
    v.slep = [](const std::vector<fs::path>& casti, const fs::path& cil, std::vector<fs::path>* slepene) {
      return Slepovani::slep(casti, cil, [](const std::string& radek) { zapisDoLogu(radek); }, slepene);
    };
  if (!v.delka) v.delka = [](const fs::path& f) { return media::delkaSouboru(f); };
  // The side file has one reader and writer with its checks (valid UTF-8, atomic write).
  if (!v.org) v.org = [](const fs::path& film) { return OrgNahravky::org(film); };
  if (!v.zapamatujOrg) v.zapamatujOrg = [](const fs::path& film, const std::string& org) { OrgNahravky::zapamatuj(film, org); };
  return v;
}

// The joined movie goes into the movie's place. When the movie itself was skipped by the join (it held nothing
// usable), it is first set aside as "<stem>.cast1.mov" so that the replacement does not delete it.
void nahradPrvni(const fs::path& prvni, const fs::path& cil, bool prvniVynechana) {
  fs::path odlozena;
  if (prvniVynechana) {
    odlozena = prvni.parent_path() / (zakladJmena(prvni) + ".cast1.mov");
    if (const auto ec = presunBezPrepsani(prvni, odlozena))
      throw std::filesystem::filesystem_error("nelze odložit nepoužitou část", prvni, odlozena, ec);
  }
  std::error_code ec;
  fs::rename(cil, prvni, ec);
  if (ec) {
    if (!odlozena.empty()) {
      std::error_code zpet;
      fs::rename(odlozena, prvni, zpet);
    }
    throw std::filesystem::filesystem_error("nelze nahradit film slepeným", cil, prvni, ec);
  }
  if (!odlozena.empty())
    zapisDoLogu("video: " + prvni.filename().string() + " se neslepila, zůstává jako " + odlozena.filename().string());
}

}  // namespace

std::string nazevSamostatneCasti(Hodiny::time_point cas) {
  const time_t t = Hodiny::to_time_t(std::chrono::floor<std::chrono::seconds>(cas));
  struct tm mistni {};
  localtime_r(&t, &mistni);
  char buf[64];
  const size_t n = strftime(buf, sizeof buf, "%Y-%m-%d_%H-%M-%S", &mistni);
  return std::string(buf, n) + ".mov";
}

std::vector<fs::path> slepCasti(const std::vector<fs::path>& casti, Hodiny::time_point start,
                                const NastrojeSlepeniCasti& nastroje) {
  if (casti.size() < 2) return {};
  const auto n = doplnene(nastroje);
  const fs::path prvni = casti.front();
  const std::string nazvy = spoj(casti);
  const fs::path cil = prvni.parent_path() / (".slepovani-" + prvni.filename().string());
  std::error_code ec;
  fs::remove(cil, ec);

  std::exception_ptr chyba;
  try {
    std::vector<fs::path> slepene;
    n.slep(casti, cil, &slepene);
    const auto slepena = [&](const fs::path& c) { return std::find(slepene.begin(), slepene.end(), c) != slepene.end(); };
    nahradPrvni(prvni, cil, !slepena(prvni));
    zapisDoLogu("video: části slepené do " + prvni.filename().string() + " (" + nazvy + ")");
    // Only what went into the movie is deleted: a part the join skipped keeps its file.
    for (size_t i = 1; i < casti.size(); ++i) {
      if (slepena(casti[i])) {
        fs::remove(casti[i], ec);
      } else if (fs::exists(casti[i], ec)) {
        zapisDoLogu("video: " + casti[i].filename().string() + " se neslepila, zůstává");
      }
    }
    return {};
  } catch (...) {
    chyba = std::current_exception();
  }

  fs::remove(cil, ec);
  zapisDoLogu("video: slepení " + nazvy + " selhalo (" + Slepovani::popis(chyba) +
              "), části nechávám jako samostatná videa");

  // Separate videos, each named by its estimated start: the previous file's start plus its length (at least 1 s).
  std::vector<fs::path> samostatne;
  Hodiny::time_point cas = casZNazvu(prvni.stem().string()).value_or(start);
  std::optional<std::string> org;
  try {
    org = n.org(prvni);
  } catch (const std::exception&) {
    org.reset();
  }
  fs::path predchozi = prvni;
  for (size_t i = 1; i < casti.size(); ++i) {
    const auto& cast = casti[i];
    const auto d = n.delka(predchozi);
    const double krok = d && std::isfinite(*d) ? std::max(1.0, *d) : 1.0;
    cas += std::chrono::duration_cast<Hodiny::duration>(std::chrono::duration<double>(krok));
    std::error_code presun;
    fs::path kam;
    for (;;) {
      kam = prvni.parent_path() / nazevSamostatneCasti(cas);
      presun = presunBezPrepsani(cast, kam);
      if (presun != std::errc::file_exists) break;
      cas += std::chrono::seconds(1);
    }
    if (presun) {
      zapisDoLogu("video: " + cast.filename().string() + " nejde přejmenovat (" + presun.message() + "), zůstává");
      predchozi = cast;
      continue;
    }
    if (org) {
      try {
        n.zapamatujOrg(kam, *org);
      } catch (const std::exception& e) {
        zapisDoLogu("video: organizaci pro " + kam.filename().string() + " nejde zapsat (" + e.what() + ")");
      }
    }
    samostatne.push_back(kam);
    zapisDoLogu("video: " + cast.filename().string() + " -> " + kam.filename().string());
    predchozi = kam;
  }
  return samostatne;
}

}  // namespace tyrka
