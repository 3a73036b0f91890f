// "--test-panel-nahled" and "--test-zive-tecka": the bar drawn in its states into pictures.
#include "selftest/PanelTesty.h"
#include "selftest/Samotest.h"

#include "base/VlnaPlynule.h"
#include "platform/ui/Obrazek.h"
#include "platform/ui/VzhledPlochy.h"
#include "recorder/Spektrum.h"
#include "shell/GeometrieListy.h"
#include "shell/ui/Indikator.h"
#include "shell/ui/ObrazovkyQt.h"
#include "shell/ui/Tlacitko.h"
#include "shell/ui/Tyrka.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>

namespace tyrka::samotest {

namespace {

namespace fs = std::filesystem;

std::unique_ptr<QApplication> aplikace() {
  static int argc = 1;
  static char nazev[] = "ZRMTyrka";
  static char* argv[] = {nazev, nullptr};
  return ui::aplikaceProObrazky(argc, argv);
}

// A backdrop of a diagonal gradient, light or dark.
class Plocha final : public QWidget {
 public:
  explicit Plocha(bool tmava, QSize velikost) : tmava_(tmava) { resize(velikost); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // −30° from the horizontal, measured upwards: on screen the gradient runs right and down.
    const double uhel = 30.0 * std::numbers::pi / 180;
    const QPointF smer(std::cos(uhel), std::sin(uhel));
    const double pul = (width() * std::abs(smer.x()) + height() * std::abs(smer.y())) / 2;
    const QPointF stred = QRectF(rect()).center();
    QLinearGradient g(stred - smer * pul, stred + smer * pul);
    g.setColorAt(0, tmava_ ? QColor::fromRgbF(0.06f, 0.07f, 0.13f) : QColor::fromRgbF(0.95f, 0.94f, 0.93f));
    g.setColorAt(1, tmava_ ? QColor::fromRgbF(0.14f, 0.16f, 0.27f) : QColor::fromRgbF(0.8f, 0.83f, 0.9f));
    p.fillRect(rect(), g);
  }

 private:
  bool tmava_;
};

// Another widget drawn `meritko` times larger (vector drawing, no pixel scaling).
class Zvetseni final : public QWidget {
 public:
  Zvetseni(std::unique_ptr<QWidget> obsah, double meritko, QWidget* rodic)
      : QWidget(rodic), obsah_(std::move(obsah)), meritko_(meritko) {
    resize(static_cast<int>(obsah_->width() * meritko), static_cast<int>(obsah_->height() * meritko));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.scale(meritko_, meritko_);
    obsah_->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
  }

 private:
  std::unique_ptr<QWidget> obsah_;
  double meritko_;
};

enum class StavPanelu { schuzka, video, pauza, ticho };

struct PopisStavu {
  StavPanelu stav;
  const char* popisek;
  const char* soubor;
};
constexpr PopisStavu kStavy[] = {{StavPanelu::schuzka, "Schůzka", "schuzka"},
                                 {StavPanelu::video, "Video", "video"},
                                 {StavPanelu::pauza, "Pauza", "pauza"},
                                 {StavPanelu::ticho, "Ticho", "ticho"}};

// A recording bar as the bar shows it: pause, spectrum and stop in the black-and-white look.
std::unique_ptr<QWidget> lista(StavPanelu stav, bool vodorovne, const std::vector<float>& urovne) {
  const bool pauza = stav == StavPanelu::pauza;
  const Hrana hrana = vodorovne ? Hrana::dole : Hrana::vlevo;
  const RozlozeniListy r =
      rozlozeniListy(pauza ? VzhledListy::nahravaniPauza : VzhledListy::nahravani, false, hrana);
  auto tyrka = std::make_unique<Tyrka>();
  tyrka->resize(static_cast<int>(r.panel.sirka), static_cast<int>(r.panel.vyska));
  tyrka->nastavVodorovne(vodorovne);
  tyrka->nastavNahrava(true);
  tyrka->nastavCernobilou(true);

  const PrevodOsy pohled{r.panel.vyska};
  auto umisti = [&](QWidget* w, PrvekListy p) { w->setGeometry(doQt(r[p].ramec, pohled)); };
  auto* indikator = new Indikator(tyrka.get());
  auto* stop = new Tlacitko(QStringLiteral("stop.fill"), tyrka.get());
  auto* pauzaTl = new Tlacitko(QStringLiteral("pause.fill"), tyrka.get());
  pauzaTl->pauza = true;
  pauzaTl->prehrat = pauza;
  stop->stop = true;
  auto& m = indikator->model();
  m.vodorovne = vodorovne;
  m.pauza = pauza;
  m.video = stav == StavPanelu::video;
  indikator->nastavCernobilou(true);
  if (stav == StavPanelu::schuzka || stav == StavPanelu::video)
    for (int i = 0; i < 12; ++i) m.vlna.krok(urovne);
  umisti(indikator, PrvekListy::indikator);
  umisti(stop, PrvekListy::stopka);
  umisti(pauzaTl, PrvekListy::pauza);
  return tyrka;
}

// The band levels the recording states show: a mixture of 300 and 900 Hz, or the loud part of a speech file.
std::vector<float> urovneProNahled(const std::vector<std::string>& argumenty) {
  Spektrum spektrum;
  std::vector<float> synteticke(4096);
  for (int i = 0; i < 4096; ++i)
    synteticke[static_cast<std::size_t>(i)] =
        static_cast<float>(0.05 * std::sin(2 * std::numbers::pi * 300 * i / 48000) +
                           0.02 * std::sin(2 * std::numbers::pi * 900 * i / 48000));
  const auto vychozi = spektrum.pasmaTestu(synteticke, 48000);
  if (argumenty.size() < 2) return vychozi;
  const auto zvuk = nactiZvukPanelu(argumenty[1]);
  if (!zvuk || zvuk->vzorky.size() <= 2048) return vychozi;
  std::vector<std::vector<float>> vybrane;
  const std::span<const float> vse(zvuk->vzorky);
  for (std::size_t konec = 2048; konec == 2048 || konec < vse.size(); konec += 1024) {
    auto p = spektrum.pasmaTestu(vse.subspan(konec - 2048, 2048), zvuk->rate);
    if (p[1] > 0.5f) vybrane.push_back(std::move(p));
  }
  if (vybrane.empty()) return vychozi;
  auto soucet = [](const std::vector<float>& v) {
    float s = 0;
    for (float x : v) s += x;
    return s;
  };
  std::stable_sort(vybrane.begin(), vybrane.end(),
                   [&](const auto& a, const auto& b) { return soucet(a) < soucet(b); });
  return vybrane[3 * vybrane.size() / 4];
}

}  // namespace

int samotestNahleduPanelu(const std::vector<std::string>& argumenty) {
  if (argumenty.empty()) return 1;
  const auto app = aplikace();
  const fs::path slozka = argumenty.front();
  std::error_code chyba;
  fs::create_directories(slozka, chyba);
  const std::vector<float> urovne = urovneProNahled(argumenty);

  int nezapsanych = 0;
  auto uloz = [&](QWidget& pohled, const std::string& nazev, double meritko) {
    const fs::path cesta = slozka / nazev;
    if (ui::ulozPohled(pohled, cesta, meritko)) {
      vypis(cesta.string());
    } else {
      ++nezapsanych;
      vypis("CHYBA obrázek se nepodařilo zapsat: " + cesta.string());
    }
  };

  struct Pruchod {
    const char* slovo;
    bool tmava;
    double seda;
  };
  for (const Pruchod& pr : {Pruchod{"svetly", false, 0.3}, Pruchod{"tmavy", true, 0.85}}) {
    const QColor barvaPopisku = QColor::fromRgbF(static_cast<float>(pr.seda), static_cast<float>(pr.seda),
                                                 static_cast<float>(pr.seda));
    {
      constexpr double V = 580;
      const PrevodOsy prevod{V};
      Plocha plocha(pr.tmava, QSize(600, 580));
      // Widgets placed by their lower-left corner, as the layout below is written.
      auto umisti = [&](QWidget* w, double x, double y) {
        const Obdelnik o = prevod.prevod(Obdelnik{x, y, static_cast<double>(w->width()), static_cast<double>(w->height())});
        w->move(static_cast<int>(std::lround(o.x)), static_cast<int>(std::lround(o.y)));
      };
      auto popisek = [&](const QString& text, int velikost) {
        auto* l = new QLabel(text, &plocha);
        QFont f = l->font();
        f.setPixelSize(velikost);
        f.setWeight(QFont::DemiBold);
        l->setFont(f);
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, barvaPopisku);
        l->setPalette(pal);
        l->adjustSize();
        return l;
      };
      for (int k = 0; k < 3; ++k) {
        auto* z = new Zvetseni(lista(kStavy[k].stav, true, urovne), 3, &plocha);
        const double y = 540 - 130.0 * (k + 1);
        umisti(z, 220 - z->width() / 2.0, y);
        auto* l = popisek(QString::fromUtf8(kStavy[k].popisek), 15);
        umisti(l, 220 - l->width() / 2.0, y - 26);
      }
      auto* svisla = new Zvetseni(lista(StavPanelu::schuzka, false, urovne), 3, &plocha);
      umisti(svisla, 470, 230);
      auto* boku = popisek(QStringLiteral("u boku obrazovky"), 13);
      umisti(boku, 515 - boku->width() / 2.0, 200);
      const std::tuple<StavPanelu, bool, double, double> skutecne[] = {
          {StavPanelu::schuzka, true, 171, 40}, {StavPanelu::schuzka, false, 560, 30}, {StavPanelu::pauza, true, 360, 40}};
      for (const auto& [stav, vodorovne, x, y] : skutecne) {
        QWidget* w = lista(stav, vodorovne, urovne).release();
        w->setParent(&plocha);
        umisti(w, x, y);
      }
      auto* velikost = popisek(QStringLiteral("skutečná velikost"), 12);
      umisti(velikost, 290 - velikost->width() / 2.0, 12);
      uloz(plocha, std::string("panel-") + pr.slovo + ".png", 2);
    }
    const std::pair<PopisStavu, bool> jednotlive[] = {
        {kStavy[0], true}, {kStavy[1], true}, {kStavy[2], true}, {kStavy[3], true}, {kStavy[0], false}};
    for (const auto& [popis, vodorovne] : jednotlive) {
      QWidget* bar = lista(popis.stav, vodorovne, urovne).release();
      Plocha plocha(pr.tmava, bar->size() + QSize(20, 20));
      bar->setParent(&plocha);  // the backdrop owns it now
      bar->move(10, 10);
      uloz(plocha,
           std::string("stav-") + popis.soubor + "-" + (vodorovne ? "nasirku" : "svisle") + "-" + pr.slovo + ".png", 8);
    }
  }
  return nezapsanych == 0 ? 0 : 1;
}

int testZiveTecky(const std::vector<std::string>& argumenty) {
  if (argumenty.empty()) return 1;
  const auto app = aplikace();
  QWidget kontejner;
  kontejner.resize(158, 118);
  kontejner.setAutoFillBackground(true);
  QPalette pal = kontejner.palette();
  pal.setColor(QPalette::Window, QColor::fromRgbF(0.55f, 0.55f, 0.55f));
  kontejner.setPalette(pal);
  const PrevodOsy prevod{118};
  const std::pair<bool, Obdelnik> listy[] = {{false, {10, 10, 30, 98}}, {true, {50, 10, 98, 30}}};
  for (const auto& [vodorovne, ramec] : listy) {
    auto* t = new Tyrka(&kontejner);
    t->nastavVodorovne(vodorovne);
    t->nastavNahrava(true);
    t->nastavZive(true);
    t->setGeometry(doQt(ramec, prevod));
  }
  const QImage obraz = ui::vykresliPohled(kontejner, 1);
  // Four times larger without smoothing, so the bar's edges stay sharp.
  const QImage velky = obraz.isNull() ? QImage()
                                      : obraz.scaled(obraz.width() * 4, obraz.height() * 4, Qt::IgnoreAspectRatio,
                                                     Qt::FastTransformation);
  if (velky.isNull() || !velky.save(QString::fromStdString(argumenty.front()), "PNG")) {
    vypis("CHYBA obrázek se nepodařilo zapsat: " + argumenty.front());
    return 1;
  }
  return 0;
}

}  // namespace tyrka::samotest
