/*
 * Loads an account's team recordings from the service and renders the library window with them
 * into PNG files, in dark and light appearance. Network calls run on a worker thread while the
 * main thread turns the event loop, and the loaded lists then go to the window as a ready preview.
 * One run shows the team list with a detail; the other switches between organisations through the
 * shared "aktivniOrg" setting and puts the earlier value back before it returns. Both need a
 * QApplication before any window is made, and return 0 only when the data was usable and the
 * pictures were saved.
 */
#include "selftest/TymTesty.h"
#include "base/Sluzba.h"

#include "selftest/Samotest.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "base/AktivniOrg.h"
#include "base/OrgApi.h"
#include "base/StavOrg.h"
#include "library/KnihovnaData.h"
#include "library/SeznamKnihovny.h"
#include "library/ui/KnihovnaView.h"
#include "organizations/OrgVyber.h"
#include "organizations/TymNahravka.h"
#include "organizations/ui/SlotyOrganizace.h"
#include "organizations/ui/TymDetail.h"
#include "organizations/ui/TymVKnihovne.h"
#include "platform/sys/UlozisteNastaveni.h"
#include "platform/ui/Obrazek.h"
#include "platform/ui/OknoMimoObrazovku.h"
#include "platform/ui/VzhledPlochy.h"
#include "ui-kit/Styl.h"
#include "ui-kit/StylKit.h"

namespace tyrka::samotest {

namespace {

// The arguments are static because a Qt application refers to them for as long as it lives.
std::unique_ptr<QApplication> aplikace() {
  static int argc = 1;
  static char nazev[] = "ZRMTyrka";
  static char* argv[] = {nazev, nullptr};
  return ui::aplikaceProObrazky(argc, argv);
}

// Runs `prace` on a worker thread and keeps the main thread's event loop turning until it ends.
void cekej(const std::function<void()>& prace) {
  // The flag is declared before the thread, so it is destroyed after the thread has been joined.
  // An exception must not leave `prace`: it would escape the thread function and end the process.
  std::atomic<bool> hotovo = false;
  std::jthread vlakno([&] {
    prace();
    hotovo = true;
  });
  while (!hotovo) QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
}

void zpracujPo(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// A failed request and an unreadable answer both give an empty list, which samotestTymu reports as
// a failure.
std::vector<TymNahravka> nactiTym() {
  const auto v = OrgApi::zavolej(SluzbaTyrky::zeSouboru(), net::Metoda::get, {"api", "org", "nahravky"});
  if (!v.jeUspech()) return {};
  return TymNahravka::seznamZOdpovedi(v.telo()).value_or(std::vector<TymNahravka>{});
}

// The library window in an appearance, rendered to the picture path; "OK <path>" on success.
// The team views show `nahled`, under the "Tým" filter.
bool vyfot(const std::string& predpona, const std::string& nazev, Vzhled v, OrgVyber& vyber, const NahledTymu& nahled) {
  ::setenv("ZRM_VZHLED", v == Vzhled::tmavy ? "tmavy" : "svetly", 1);
  ui::OknoMimoObrazovku okno(QRect(-5000, -5000, 920, 600));
  okno.setWindowTitle(QStringLiteral("Knihovna nahrávek"));
  QPalette p = okno.palette();
  p.setColor(QPalette::Window, QColor::fromRgb(v == Vzhled::tmavy ? 0x111111 : 0xFAFAFA));
  okno.setPalette(p);
  okno.setAutoFillBackground(true);
  KnihovnaData data;
  // The picture shows the organisations given to the chooser: showing the library loads none.
  SlotyKnihovny sloty = slotyOrganizace(vyber, {}, nahled);
  sloty.poZobrazeni = nullptr;
  auto* knihovna = new KnihovnaView(data, nullptr, std::move(sloty), OkoliDetailu{}, &okno);
  knihovna->nastavFiltr(kFiltrTym);
  knihovna->nastavVzhled(v);
  knihovna->setGeometry(0, 0, 920, 600);
  okno.show();
  // Gives the shown window 1.5 s of event loop to lay itself out and paint before the picture is
  // taken.
  zpracujPo(1500);
  const auto cesta = cestaObrazkuTymu(predpona, nazev);
  const bool ok = ui::ulozPohled(okno, cesta, 2.0);
  if (ok) vypis("OK " + cesta.string());
  okno.hide();
  return ok;
}

}  // namespace

// Drops the extension of the prefix and adds the name: "out/tym.png" with "tmavy" gives
// "out/tym-tmavy.png". Text after the last dot of the file name counts as an extension and is
// lost.
std::filesystem::path cestaObrazkuTymu(const std::string& predpona, const std::string& nazev) {
  std::filesystem::path p(predpona);
  p.replace_extension();
  return std::filesystem::path(p.string() + "-" + nazev + ".png");
}

int samotestTymu(const std::string& predpona) {
  auto app = aplikace();
  std::vector<TymNahravka> tym;
  std::optional<TymDetailData> detail;
  cekej([&] {
    tym = nactiTym();
    // Looks for a recording with a non-empty `kratce` among the first 40 only.
    const std::size_t mez = std::min<std::size_t>(40, tym.size());
    for (std::size_t i = 0; i < mez; ++i) {
      const TymNahravka& n = tym[i];
      if (!n.kratce || n.kratce->empty()) continue;
      const auto v = OrgApi::zavolej(SluzbaTyrky::zeSouboru(), net::Metoda::get, {"api", "org", "nahravka", n.typ, n.kdo, n.id});
      if (v.jeUspech()) {
        detail = TymDetailData::zOdpovedi(v.telo());
        if (detail) {
          // Copied before the erase, because `n` refers into the vector and would no longer be
          // valid. The recording moves to the front, so the list starts with the one whose detail
          // is shown.
          const TymNahravka prvni = n;
          tym.erase(tym.begin() + static_cast<std::ptrdiff_t>(i));
          tym.insert(tym.begin(), prvni);
        }
      }
      // Ends the search after the first suitable recording even if its detail did not load, so at
      // most one detail is requested.
      break;
    }
  });
  vypis("tým: " + std::to_string(tym.size()) + " nahrávek, detail: " + (detail ? detail->nazev : std::string("-")));
  const NahledTymu nahled{tym, detail};
  bool ok = !tym.empty();
  OrgVyber vyber;
  // The call stands before `&& ok`, so a picture is still taken when an earlier one failed.
  ok = vyfot(predpona, "tmavy", Vzhled::tmavy, vyber, nahled) && ok;
  ok = vyfot(predpona, "svetly", Vzhled::svetly, vyber, nahled) && ok;
  return ok ? 0 : 1;
}

int samotestMultiorg(const std::string& predpona) {
  auto app = aplikace();
  auto& nastaveni = sys::UlozisteNastaveni::sdilene();
  // Remembers the stored choice, including its absence, because the run overwrites it. A return
  // added below must call vratZpet first, or the user's setting stays switched.
  const std::optional<std::string> puvodni = nastaveni.text("aktivniOrg");
  auto vratZpet = [&] {
    if (puvodni)
      nastaveni.nastav("aktivniOrg", *puvodni);
    else
      nastaveni.odstran("aktivniOrg");
  };
  std::optional<StavOrg> stav;
  std::vector<TymNahravka> tym;
  // Changes the setting before the requests start; no id means removing it. A failed request for
  // the state leaves the previous `stav`, which is why the organisation's id is compared after the
  // switch.
  auto nactiOrg = [&](const std::optional<std::string>& id) {
    if (id)
      nastaveni.nastav("aktivniOrg", *id);
    else
      nastaveni.odstran("aktivniOrg");
    cekej([&] {
      const auto v = OrgApi::zavolej(SluzbaTyrky::zeSouboru(), net::Metoda::get, {"api", "org"});
      if (v.jeUspech()) stav = StavOrg::zOdpovedi(v.telo());
      const auto t = OrgApi::zavolej(SluzbaTyrky::zeSouboru(), net::Metoda::get, {"api", "org", "nahravky"});
      if (t.jeUspech()) tym = TymNahravka::seznamZOdpovedi(t.telo()).value_or(std::vector<TymNahravka>{});
    });
  };
  nactiOrg(std::nullopt);
  if (!stav || !stav->organizace || stav->organizace->size() < 2) {
    vypis("účet nemá víc organizací");
    vratZpet();
    return 1;
  }
  std::string radek = "organizace: ";
  for (std::size_t i = 0; i < stav->organizace->size(); ++i) {
    const auto& o = (*stav->organizace)[i];
    radek += (i ? ", " : "") + o.nazev + " (" + o.role + ")";
  }
  vypis(radek + ", aktivní " + stav->org.nazev + ", tým " + std::to_string(tym.size()));

  bool ok = true;
  // A chooser of this run's own: its lists are set here, it loads nothing.
  OrgVyber vyber;
  // The team records of the organisation loaded last, each with an empty detail.
  NahledTymu nahled;
  auto pripravNahled = [&] { nahled = NahledTymu{tym, TymDetailData{}}; };
  // A copy, because the next nactiOrg overwrites `stav` while the list of organisations and the
  // first active id are still needed.
  const StavOrg prvni = *stav;
  vyber.nastavNahled(*prvni.organizace, prvni.org.id, {});
  vyber.nastavOtevreno(true);
  pripravNahled();
  ok = vyfot(predpona, "otevreno-tmavy", Vzhled::tmavy, vyber, nahled) && ok;
  ok = vyfot(predpona, "otevreno-svetly", Vzhled::svetly, vyber, nahled) && ok;
  vyber.nastavOtevreno(false);
  // Assigns the loaded team recordings to the first active organisation, keyed by klicPresunu, for
  // the pictures with the chooser closed.
  std::map<std::string, std::string> moje;
  for (const auto& n : tym) moje[n.klicPresunu()] = prvni.org.id;
  vyber.nastavNahled(*prvni.organizace, prvni.org.id, moje);
  ok = vyfot(predpona, "kapsle-detail-tmavy", Vzhled::tmavy, vyber, nahled) && ok;
  ok = vyfot(predpona, "kapsle-detail-svetly", Vzhled::svetly, vyber, nahled) && ok;

  std::optional<OrgPolozka> jina;
  for (const auto& o : *prvni.organizace)
    if (o.id != prvni.org.id) {
      jina = o;
      break;
    }
  if (jina) {
    // Checked before the id is written to the setting and becomes part of a picture's file name.
    if (!AktivniOrg::jePlatneId(jina->id)) {
      vypis("CHYBA přepnutí: organizace má neplatné id");
      vratZpet();
      return 1;
    }
    nactiOrg(jina->id);
    vypis(jina->nazev + ": tým " + std::to_string(tym.size()) + ", role " +
          (stav && stav->ja.role ? *stav->ja.role : std::string("-")));
    if (!stav || stav->org.id != jina->id) {
      vypis("CHYBA přepnutí");
      ok = false;
    }
    vyber.nastavNahled(*prvni.organizace, jina->id, moje);
    // Needed again because nactiOrg has replaced `tym`, while the preview still holds the first
    // organisation's list.
    pripravNahled();
    ok = vyfot(predpona, jina->id + "-tmavy", Vzhled::tmavy, vyber, nahled) && ok;
  }
  vratZpet();
  return ok ? 0 : 1;
}

}  // namespace tyrka::samotest
