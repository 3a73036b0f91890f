/*
 * Runs the floating bar. stav() supplies what the application is doing, vzhledListy() and
 * rozlozeniListy() turn that into a look and frames, and nastavSbaleni() applies them to the
 * window, the buttons and the indicator. Pointer polls and state changes meet in
 * aktualizujVelikost(), which expands at once or starts the collapse timer. Geometry is computed
 * in bottom-up coordinates and crosses to Qt's through zQt() and doQt(). At most one move started
 * by animuj() runs at a time, and while the closing dot animation runs, nastavSbaleni() ignores
 * calls.
 */
#include "shell/ui/Lista.h"

#include "base/Nastaveni.h"
#include "platform/ui/PlovouciPanel.h"
#include "shell/ui/ObrazovkyQt.h"

#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QScreen>

namespace tyrka {

namespace {

// The bar view becomes the Qt parent and owns the button, so the returned reference stays good as
// long as the panel lives.
Tlacitko& tlacitko(Tyrka& t, const char* symbol, QSize velikost) {
  auto* b = new Tlacitko(QString::fromLatin1(symbol), &t);
  b->resize(velikost);
  return *b;
}

Obdelnik velikostNa(const Obdelnik& r, Velikost v) { return {r.x, r.y, v.sirka, v.vyska}; }

}  // namespace

Panel::Panel() : tyrka_(new Tyrka(this)) {
  ui::nastavPlovouciPanel(*this);
  setAttribute(Qt::WA_TranslucentBackground);
  resize(56, 160);
}

void Panel::resizeEvent(QResizeEvent*) {
  tyrka_->setGeometry(rect());
  obnovTvar();
  if (poZmeneRamce) poZmeneRamce();
}

void Panel::nastavNepruhledny(bool ano) {
  nepruhledny_ = ano;
  tyrka_->nastavNepruhlednou(ano);
  // obnovTvar() returns early for a translucent bar, so the old mask has to be dropped here or the
  // window would stay cut.
  if (!ano) clearMask();
  obnovTvar();
}

void Panel::obnovTvar() {
  if (!nepruhledny_) return;
  setMask(QRegion(tyrka_->obrys().toFillPolygon().toPolygon()));
}

void Panel::moveEvent(QMoveEvent*) {
  if (poZmeneRamce) poZmeneRamce();
}

void Panel::showEvent(QShowEvent*) {
  // Asked at every showing, because a compositing manager can start or stop while the bar is
  // hidden.
  nastavNepruhledny(!ui::kompozitorBezi());
  if (poZmeneRamce) poZmeneRamce();
}

// The panel is declared before the button references, so its bar view already exists when the
// buttons are created as its children.
Lista::Lista(Zavislosti zavislosti, Hrana hrana)
    : diktovat(tlacitko(panel.tyrka(), "mic.fill", {26, 26})),
      schuzka(tlacitko(panel.tyrka(), "record.circle", {26, 26})),
      video(tlacitko(panel.tyrka(), "rectangle.dashed.badge.record", {26, 26})),
      stopka(tlacitko(panel.tyrka(), "stop.fill", {24, 24})),
      pauzaTl(tlacitko(panel.tyrka(), "pause.fill", {24, 24})),
      zrusitTl(tlacitko(panel.tyrka(), "xmark", {24, 24})),
      potvrditTl(tlacitko(panel.tyrka(), "checkmark", {24, 24})),
      indikator(*new Indikator(&panel.tyrka())),
      z_(std::move(zavislosti)),
      hrana_(hrana) {
  stopka.stop = true;
  pauzaTl.pauza = true;
  zrusitTl.zrusit = true;
  potvrditTl.potvrdit = true;
  // The qualified name reaches the free function that writes the setting, not the member of the
  // same name, which itself calls ulozHranu.
  if (!z_.ulozHranu) z_.ulozHranu = [](Hrana h) { tyrka::nastavHranu(h); };
  if (!z_.nactiRamec) z_.nactiRamec = [] { return tyrka::ramecOkna(); };
  if (!z_.ulozRamec) z_.ulozRamec = [](const std::string& r) { tyrka::nastavRamecOkna(r); };
  ulozitRamec_.setSingleShot(true);
  ulozitRamec_.setInterval(300);
  connect(&ulozitRamec_, &QTimer::timeout, this, [this] { ulozRamec(); });
  panel.poZmeneRamce = [this] {
    // Starting a running timer begins its 300 ms again, so a drag with a hundred move events ends
    // in one save.
    if (panel.isVisible()) ulozitRamec_.start();
  };
  sbalitPozdeji_.setSingleShot(true);
  sbalitPozdeji_.setInterval(120);
  // Not forced: if the bar already has its collapsed size, the call ends without laying anything
  // out.
  connect(&sbalitPozdeji_, &QTimer::timeout, this, [this] { nastavSbaleni(true, true, false); });
  tyrka().konecTazeni = [this] { pritahniKHrane(); };
}

Lista::~Lista() {
  // The panel is a member and goes before the base class deletes child objects, so the animation
  // must stop moving it first.
  if (animace_) animace_->stop();
}

void Lista::ulozRamec() {
  ulozitRamec_.stop();
  const PrevodOsy prevod = prevodObrazovky();
  const Obdelnik F = zQt(panel.geometry(), prevod);
  const auto obrazovky = obrazovkyListy();
  // The centre of the bar chooses the screen whose visible area is stored with the frame; with no
  // such screen an empty rectangle goes in.
  const Obdelnik V = viditelnaPlochaPro(F.stred(), obrazovky.obrazovky, obrazovky.hlavni).value_or(Obdelnik{});
  z_.ulozRamec(textUlozenehoRamce(F, V));
}

StavListy Lista::stav() const { return z_.stav ? z_.stav() : StavListy{}; }

void Lista::nastavHranu(Hrana h) {
  hrana_ = h;
  z_.ulozHranu(h);
}

// Moves the window from where it stands now: no start value is set, so a move that interrupts
// another carries on from the point reached. The animation deletes itself when it stops, and
// animace_, a QPointer, then turns null by itself.
void Lista::animuj(const QRect& cil, int trvani_ms, QEasingCurve krivka) {
  if (animace_) animace_->stop();
  auto* a = new QPropertyAnimation(&panel, "geometry", this);
  a->setDuration(trvani_ms);
  a->setEndValue(cil);
  a->setEasingCurve(krivka);
  // A bubble shown while the bar still moved goes beside its button where that now stands.
  connect(a, &QAbstractAnimation::finished, this, [this] {
    if (bublina.isVisible() && majitelBubliny_ && majitelBubliny_->isVisible())
      bublina.ukazVedle(panel.geometry(), QRect(majitelBubliny_->mapToGlobal(QPoint(0, 0)), majitelBubliny_->size()), hrana_);
  });
  animace_ = a;
  a->start(QAbstractAnimation::DeleteWhenStopped);
}

void Lista::nastavSbaleni(bool sbalit, bool animovat, bool vynutit) {
  // Calls during the dot animation are dropped. Nothing is lost, because its finish handler reads
  // the state afresh and lays the bar out by it.
  if (animaceTecky_) return;
  if (sbalit) bublina.hide();
  const StavListy s = stav();
  const VzhledListy vzhled = vzhledListy(sbalit, s);
  const bool D = vzhled == VzhledListy::diktovani;
  const bool R = vzhled == VzhledListy::nahravani || vzhled == VzhledListy::nahravaniPauza;
  const RozlozeniListy r = rozlozeniListy(vzhled, s.prepisuje, hrana_);
  const QSize S(static_cast<int>(r.panel.sirka), static_cast<int>(r.panel.vyska));
  // Only animated, unforced calls may stop here. A caller whose change can leave the size alone,
  // such as a new edge or another set of buttons, has to pass vynutit.
  if (animovat && !vynutit && panel.size() == S) return;

  const PrevodOsy prevod = prevodObrazovky();
  const Obdelnik soucasny = zQt(panel.geometry(), prevod);

  // The end of a recording: the black-and-white bar shrinks into a dot and fades, then comes back in colour.
  if (tyrka().cernobila() && !R && !s.nahrava && animovat && panel.isVisible()) {
    animaceTecky_ = true;
    indikator.zastav();
    // Keeps the centre: a bar 56 wide at x 100 has its middle at 128, so the dot spans 113 to 143.
    const Obdelnik tecka{soucasny.midX() - 15, soucasny.midY() - 15, 30, 30};
    auto* skupina = new QParallelAnimationGroup(this);
    // Created without a parent because the group takes ownership in addAnimation().
    auto* ramec = new QPropertyAnimation(&panel, "geometry");
    ramec->setDuration(200);
    ramec->setEndValue(doQt(tecka, prevod));
    ramec->setEasingCurve(QEasingCurve::InQuad);
    auto* pruhlednost = new QPropertyAnimation(&panel, "windowOpacity");
    pruhlednost->setDuration(200);
    pruhlednost->setEndValue(0.0);
    pruhlednost->setEasingCurve(QEasingCurve::InQuad);
    skupina->addAnimation(ramec);
    skupina->addAnimation(pruhlednost);
    connect(skupina, &QAbstractAnimation::finished, this, [this] {
      // Cleared first, or the nastavSbaleni() call below would return at once. The look goes back
      // to colour while the window is fully transparent, the layout is set without animation, and
      // only then does the window fade in. The state is read again since 200 ms have passed.
      animaceTecky_ = false;
      tyrka().nastavCernobilou(false);
      panel.obnovTvar();
      indikator.nastavCernobilou(false);
      const StavListy t = stav();
      const bool c = !(mysNad_ || drzetKvuliSchuzce || t.nahrava || t.diktuje || t.prepisuje);
      nastavSbaleni(c, false, true);
      auto* zpet = new QPropertyAnimation(&panel, "windowOpacity", this);
      zpet->setDuration(150);
      zpet->setEndValue(1.0);
      zpet->start(QAbstractAnimation::DeleteWhenStopped);
    });
    skupina->start(QAbstractAnimation::DeleteWhenStopped);
    return;
  }

  const auto obrazovky = obrazovkyListy();
  // If no screen is found, the bar's present frame stands in for the visible area.
  const Obdelnik V = viditelnaPlochaPro(soucasny.stred(), obrazovky.obrazovky, obrazovky.hlavni).value_or(soucasny);
  const Bod pocatek = cilovyPocatek(hrana_, soucasny, r.panel, V);
  const Obdelnik cil{pocatek.x, pocatek.y, r.panel.sirka, r.panel.vyska};

  const bool vodorovne = jeVodorovna(hrana_);
  tyrka().nastavSbalenou(sbalit);
  tyrka().nastavVodorovne(vodorovne);
  auto& m = indikator.model();
  m.vodorovne = vodorovne;

  // Widgets: bottom-up frames in the bar view, crossed over once into the view's top-down coordinates.
  const PrevodOsy pohled{r.panel.vyska};
  // Widget i receives frame i of r.prvky, so this order must match the order in which
  // rozlozeniListy() fills them.
  QWidget* prvky[kPrvkuListy] = {&diktovat, &schuzka, &video, &zrusitTl, &potvrditTl, &pauzaTl, &stopka, &indikator};
  for (std::size_t i = 0; i < kPrvkuListy; ++i) {
    prvky[i]->setGeometry(doQt(r.prvky[i].ramec, pohled));
    prvky[i]->setVisible(r.prvky[i].viditelny);
  }
  pauzaTl.prehrat = s.pozastaveno;
  pauzaTl.update();

  // Dictation wins over a recording that goes on beside it: the pause and video marks are off
  // while D holds, even if that recording is paused.
  m.pauza = s.pozastaveno && !D;
  m.video = s.nahrava && s.video && !D;
  m.diktovani = D;
  m.zpracovava = s.prepisuje;
  tyrka().nastavNahrava(D || s.nahrava);

  // Remembered before it is overwritten; the test for a new recording below needs the look from
  // before this call.
  const bool bylaCernobila = tyrka().cernobila();
  tyrka().nastavCernobilou(R);
  indikator.nastavCernobilou(R);
  // A compositing manager may have come or gone since: each new look asks the screen.
  if (panel.isVisible()) panel.nastavNepruhledny(!ui::kompozitorBezi());
  indikator.update();
  // Because m.pauza is off in dictation, the timer runs then even beside a paused recording. A
  // look that only shows processing needs no ticks.
  if ((D || R) && !m.pauza)
    indikator.spust();
  else
    indikator.zastav();

  const QRect cilQt = doQt(cil, prevod);
  // Without the callback the length counts as 0, so a switch to the recording look passes as a new
  // recording.
  const double delka = z_.delkaNahravani_s ? z_.delkaNahravani_s() : 0;
  if (!bylaCernobila && R && delka <= 1 && animovat && panel.isVisible()) {
    // A new recording: the bar grows out of a 30 pt dot while its controls fade in.
    panel.setGeometry(doQt({cil.midX() - 15, cil.midY() - 15, 30, 30}, prevod));
    animuj(cilQt, 300, QEasingCurve::OutQuad);
    for (QWidget* prvek : prvky) {
      // Controls the layout has hidden get no fade.
      if (!prvek->isVisibleTo(&tyrka())) continue;
      auto* efekt = new QGraphicsOpacityEffect(prvek);
      efekt->setOpacity(0);
      prvek->setGraphicsEffect(efekt);
      auto* objeveni = new QPropertyAnimation(efekt, "opacity", efekt);
      objeveni->setDuration(300);
      objeveni->setEndValue(1.0);
      objeveni->setEasingCurve(QEasingCurve::OutQuad);
      connect(objeveni, &QAbstractAnimation::finished, prvek, [prvek] { prvek->setGraphicsEffect(nullptr); });
      objeveni->start(QAbstractAnimation::DeleteWhenStopped);
    }
  } else if (animovat && panel.isVisible()) {
    animuj(cilQt, 180, QEasingCurve::InOutQuad);
  } else {
    // A move still running would overwrite the geometry set on the next line.
    if (animace_) animace_->stop();
    panel.setGeometry(cilQt);
  }
  tyrka().update();
}

void Lista::aktualizujVelikost() {
  if (tyrka().tahne()) return;
  // Any pending collapse is called off before deciding, so when the bar may still collapse, its
  // 120 ms start anew.
  sbalitPozdeji_.stop();
  const StavListy s = stav();
  tyrka().nastavNahrava(s.nahrava);
  // Expanding is forced because a new state can need other buttons at the same size, for example
  // when a recording is paused.
  if (!(mysNad_ || drzetKvuliSchuzce || s.nahrava || s.diktuje || s.prepisuje))
    sbalitPozdeji_.start();
  else
    nastavSbaleni(false, true, true);
}

void Lista::hlidejMys(QPoint mys) {
  if (tyrka().tahne()) return;
  // Done at every poll, even when the pointer has neither entered nor left the bar, as buttons can
  // change beneath a resting pointer.
  opravNajeti(mys);
  const PrevodOsy prevod = prevodObrazovky();
  const bool uvnitr = mysNadListou(zQt(panel.geometry(), prevod), zQt(QPointF(mys), prevod));
  if (uvnitr == mysNad_) return;
  mysNad_ = uvnitr;
  // Cleared before the size is decided, so the same poll that sees the pointer leave can start the
  // collapse.
  if (!uvnitr) drzetKvuliSchuzce = false;
  aktualizujVelikost();
}

void Lista::opravNajeti(QPoint mys) {
  // While the bar changes size its buttons still move: the next poll after it holds still decides.
  if (animaceTecky_ || (animace_ && animace_->state() == QAbstractAnimation::Running)) return;
  Tlacitko* const vsechna[] = {&diktovat, &schuzka, &video, &stopka, &pauzaTl, &zrusitTl, &potvrditTl};
  Tlacitko* pod = nullptr;
  // With the panel hidden pod stays null, and every button still marked as hovered is released
  // below.
  if (panel.isVisible())
    for (Tlacitko* t : vsechna)
      if (t->isVisibleTo(&panel) && QRect(t->mapToGlobal(QPoint(0, 0)), t->size()).contains(mys)) pod = t;
  // The old one leaves first, so its bubble goes before the new one's comes.
  for (Tlacitko* t : vsechna)
    if (t != pod && t->mysNad()) t->nastavMys(false);
  if (pod && !pod->mysNad()) pod->nastavMys(true);
}

void Lista::pritahniKHrane() {
  if (tyrka().tahne()) return;
  const PrevodOsy prevod = prevodObrazovky();
  const Obdelnik F = zQt(panel.geometry(), prevod);
  const auto obrazovky = obrazovkyListy();
  const auto V = viditelnaPlochaPro(F.stred(), obrazovky.obrazovky, obrazovky.hlavni);
  if (!V) return;
  nastavHranu(nejblizsiHrana(F, *V));
  // Keeps the bar collapsed or expanded as it was. Forced, since docking usually changes the place
  // and not the size.
  nastavSbaleni(tyrka().sbalena(), true, true);
}

bool Lista::obnovRamec() {
  const auto text = z_.nactiRamec();
  // A missing text and one that cannot be read as a frame both end in false.
  const auto ramec = text ? ramecZTextu(*text) : std::nullopt;
  if (!ramec) return false;
  panel.setGeometry(doQt(*ramec, prevodObrazovky()));
  return true;
}

void Lista::umistiPoprve() {
  const auto obrazovky = obrazovkyListy();
  if (!obrazovky.hlavni) return;
  nastavHranu(Hrana::dole);
  const PrevodOsy prevod = prevodObrazovky();
  const Velikost velikost{static_cast<double>(panel.width()), static_cast<double>(panel.height())};
  const Bod p = prvniPocatek(velikost, obrazovky.obrazovky[*obrazovky.hlavni].viditelna);
  // p is the lower left corner in bottom-up coordinates, while move() wants the upper left one.
  // The whole rectangle is converted, height included, to get it.
  panel.move(doQt(velikostNa({p.x, p.y, 0, 0}, velikost), prevod).topLeft());
}

void Lista::bublinu(bool ukaz, const Tlacitko& tlacitko, const QString& titulek, const std::optional<QString>& druha,
                    const std::optional<QString>& cas, const std::optional<QString>& organizace) {
  if (!ukaz) {
    // Only its own button takes the bubble away: a late "left" of the button before does not hide the bubble
    // of the one the pointer is on now.
    if (&tlacitko == majitelBubliny_) bublina.hide();
    return;
  }
  // Kept after the bubble hides, too: the address decides who may hide the bubble, and animuj()
  // uses it to place the bubble again after a move.
  majitelBubliny_ = &tlacitko;
  using D = Bublina::Cast::Druh;
  std::vector<Bublina::Cast> casti{{D::titulek, titulek}};
  if (cas) casti.push_back({D::cas, *cas});
  if (druha) casti.push_back({D::druha, *druha});
  if (organizace) casti.push_back({D::organizace, *organizace});
  const QRect kotva(tlacitko.mapToGlobal(QPoint(0, 0)), tlacitko.size());
  bublina.ukaz(casti, panel.geometry(), kotva, hrana_);
}

}  // namespace tyrka
