/*
 * Shows the camera picture in a round floating window that the user can drag and resize. A show
 * first settles access, then builds a capture session, places the window and starts the camera;
 * frames reach the view through a video sink and are painted from its last copy. The view only
 * borrows the session, so it is detached before a session is destroyed. A counter raised by shows
 * and hides cancels late answers about access. The frame is saved when a drag ends, and its
 * position is read back at the next show.
 */
#include "recorder/ui/KameraOkenko.h"

#include <unistd.h>

#include <QCamera>
#include <QCameraFormat>
#include <QColor>
#include <QCursor>
#include <QGuiApplication>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QVideoFrame>
#include <QVideoSink>

#include <cmath>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/sys/HlavniVlakno.h"
#include "platform/sys/Log.h"
#include "platform/sys/UlozisteNastaveni.h"
#include "platform/ui/PlovouciPanel.h"
#include "recorder/ObrazovkaVidea.h"

namespace tyrka {

namespace {

// Camera devices are the "video" nodes under /dev. Without any, nothing is refused (there is simply no camera);
// with some of them but none that this user may open, access is refused.
PristupKeKamere pristupZUzlu() {
  // One node that can be opened is enough: with video0 refused and video1 readable and writable
  // the result is povolen. With no node at all it is povolen too, and spustKameru() then reports
  // the lack of a camera.
  bool nejaky = false, pristupny = false;
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/dev", ec), konec; !ec && it != konec; it.increment(ec)) {
    const auto jmeno = it->path().filename().string();
    if (jmeno.rfind("video", 0) != 0 || !it->is_character_file(ec)) continue;
    nejaky = true;
    if (::access(it->path().c_str(), R_OK | W_OK) == 0) pristupny = true;
  }
  return nejaky && !pristupny ? PristupKeKamere::odepren : PristupKeKamere::povolen;
}

std::optional<QCameraDevice> vychoziKamera() {
  // A front-facing camera wins even over the system's default one; the first in the list is the
  // last resort.
  const auto vse = QMediaDevices::videoInputs();
  for (const auto& d : vse)
    if (d.position() == QCameraDevice::FrontFace) return d;
  const auto vychozi = QMediaDevices::defaultVideoInput();
  if (!vychozi.isNull()) return vychozi;
  if (!vse.isEmpty()) return vse.front();
  return std::nullopt;
}

kamera::Obdelnik plochaHlavniObrazovky() {
  const QScreen* s = QGuiApplication::primaryScreen();
  if (!s) return {};
  const QRect r = s->availableGeometry();
  return {static_cast<double>(r.x()), static_cast<double>(r.y()), static_cast<double>(r.width()),
          static_cast<double>(r.height())};
}

kamera::Obdelnik obdelnik(const QRectF& r) { return {r.x(), r.y(), r.width(), r.height()}; }

std::optional<kamera::Obdelnik> nahravanyDisplej() {
  const auto d = ObrazovkaVidea::obrazovka();
  if (!d) return std::nullopt;
  return kamera::Obdelnik{static_cast<double>(d->meze.x), static_cast<double>(d->meze.y),
                          static_cast<double>(d->meze.sirka), static_cast<double>(d->meze.vyska)};
}

// The desktop's screens: where each lies in the X server's pixels (its geometry times its pixel ratio) and
// its available area.
std::vector<kamera::Plocha> plochy() {
  std::vector<kamera::Plocha> v;
  for (const QScreen* s : QGuiApplication::screens()) {
    const QRect g = s->geometry();
    const double k = s->devicePixelRatio();
    v.push_back({{g.x() * k, g.y() * k, g.width() * k, g.height() * k}, obdelnik(s->availableGeometry())});
  }
  return v;
}

kamera::Bod bod(QPointF p) { return {p.x(), p.y()}; }

}  // namespace

// ---- The window -------------------------------------------------------------------------------------------

struct KameraOkenko::Relace {
  std::unique_ptr<QCamera> kamera;
  QMediaCaptureSession relace;
  // Members are destroyed in reverse order, so the session would go before the camera; detaching
  // here parts the two while both still exist.
  ~Relace() { relace.setCamera(nullptr); }
};

// Fills in the system's behaviour for each dependency the caller left empty, then sets up the
// window as a square of the saved diameter. The view must exist before any resize is handled,
// because resizeEvent() uses it.
KameraOkenko::KameraOkenko(ZavislostiKamery zavislosti) : zavislosti_(std::move(zavislosti)) {
  if (!zavislosti_.pristup) zavislosti_.pristup = pristupZUzlu;
  // Only reached when a supplied access check says neurcen, as pristupZUzlu() never does. It looks
  // at the nodes again and answers at once.
  if (!zavislosti_.pozadejPristup)
    zavislosti_.pozadejPristup = [](std::function<void(bool)> odpoved) {
      odpoved(pristupZUzlu() == PristupKeKamere::povolen);
    };
  if (!zavislosti_.vyberKameru) zavislosti_.vyberKameru = vychoziKamera;
  if (!zavislosti_.nahravanyDisplej) zavislosti_.nahravanyDisplej = nahravanyDisplej;
  // Must come after nahravanyDisplej has its default, since the lambda keeps its own copy of it.
  // Without a recorded display the primary screen's area is used.
  if (!zavislosti_.viditelnaPlocha)
    zavislosti_.viditelnaPlocha = [displej = zavislosti_.nahravanyDisplej] {
      // The bubble belongs on the display being recorded, which need not be the primary one.
      if (const auto d = displej()) return kamera::viditelnaPlochaDispleje(d, plochy());
      return plochaHlavniObrazovky();
    };

  ui::nastavPlovouciPanel(*this);
  setAttribute(Qt::WA_TranslucentBackground);
  setWindowTitle(QStringLiteral("Kamera"));
  pohled_ = new KameraPohled(this);
  const double d = kamera::prumerZUlozeneho(kamera::nactiUlozene(nastaveni()).prumer);
  resize(static_cast<int>(std::lround(d)), static_cast<int>(std::lround(d)));
}

KameraOkenko::~KameraOkenko() {
  pohled_->nastav(nullptr);
  if (relace_ && relace_->kamera) relace_->kamera->stop();
}

sys::UlozisteNastaveni& KameraOkenko::nastaveni() const {
  return zavislosti_.nastaveni ? *zavislosti_.nastaveni : sys::UlozisteNastaveni::sdilene();
}

void KameraOkenko::ohlas(const char* text) {
  // With no handler set the message is dropped.
  if (chyba) chyba(text);
}

// Does nothing while the window is visible. Otherwise it takes a new generation, so an answer
// still awaited by an earlier show no longer counts.
void KameraOkenko::ukaz() {
  if (isVisible()) return;
  const auto generace = ++generace_;
  switch (zavislosti_.pristup()) {
    case PristupKeKamere::povolen:
      spustKameru();
      return;
    case PristupKeKamere::odepren:
      ohlas(textBezPristupu);
      return;
    case PristupKeKamere::neurcen:
      break;
  }
  // The window may be destroyed before the answer arrives; the QPointer then reads as null. Both
  // checks run on the main thread, where the window may be touched.
  QPointer<KameraOkenko> ja(this);
  zavislosti_.pozadejPristup([ja, generace](bool povoleno) {
    sys::naHlavnimVlakne([ja, generace, povoleno] {
      // The answer counts only for the show it was asked for: a hide (or a newer show) since then calls it off.
      if (!ja || ja->generace_ != generace) return;
      if (povoleno)
        ja->spustKameru();
      else
        ja->ohlas(textBezPristupu);
    });
  });
}

void KameraOkenko::skryj() {
  // Raised even when nothing is shown, so that a show still waiting for access does not open the
  // window later.
  ++generace_;
  if (!relace_ && !isVisible()) return;
  hide();
  // The local owner keeps the session alive until the view has let go of it and the camera has
  // stopped; it is destroyed on return.
  auto relace = std::move(relace_);
  pohled_->nastav(nullptr);
  if (relace && relace->kamera) relace->kamera->stop();
}

std::optional<QCameraDevice> KameraOkenko::vyberKameru() { return zavislosti_.vyberKameru(); }

// Builds the new session completely before touching the old one, so a missing or failing camera
// only reports textBezKamery and leaves the current state as it was.
void KameraOkenko::spustKameru() {
  const auto zarizeni = vyberKameru();
  if (!zarizeni || zarizeni->isNull()) {
    ohlas(textBezKamery);
    return;
  }
  auto nova = std::make_unique<Relace>();
  nova->kamera = std::make_unique<QCamera>(*zarizeni);
  if (nova->kamera->error() != QCamera::NoError) {
    ohlas(textBezKamery);
    return;
  }
  // Takes the first 1280×720 format offered; a camera without one keeps its own default.
  for (const QCameraFormat& f : zarizeni->videoFormats())
    if (f.resolution() == QSize(1280, 720)) {
      nova->kamera->setCameraFormat(f);
      break;
    }
  nova->relace.setCamera(nova->kamera.get());
  if (relace_) {
    // The view holds a plain pointer to the old session, so it lets go before the assignment below
    // destroys that session.
    pohled_->nastav(nullptr);
    if (relace_->kamera) relace_->kamera->stop();
  }
  relace_ = std::move(nova);
  pohled_->nastav(&relace_->relace);
  // Placed before it is shown, so the window does not appear elsewhere and jump.
  umisti();
  show();
  raise();
  relace_->kamera->start();
  zapisDoLogu("kamera u videa: " + zarizeni->description().toStdString());
}

kamera::Obdelnik KameraOkenko::ramec() const {
  const QRect g = geometry();
  return {static_cast<double>(g.x()), static_cast<double>(g.y()), static_cast<double>(g.width()),
          static_cast<double>(g.height())};
}

void KameraOkenko::nastavRamec(const kamera::Obdelnik& r) {
  setGeometry(static_cast<int>(std::lround(r.x)), static_cast<int>(std::lround(r.y)),
              static_cast<int>(std::lround(r.sirka)), static_cast<int>(std::lround(r.vyska)));
}

kamera::Obdelnik KameraOkenko::oriznuto(const kamera::Obdelnik& r) const {
  return kamera::oriznuto(r, zavislosti_.viditelnaPlocha());
}

void KameraOkenko::umisti() {
  // The saved position is fitted to the visible area as it is now, which may differ from the one
  // it was saved on. The size is the window's current width, not the saved diameter.
  const auto ulozene = kamera::nactiUlozene(nastaveni());
  nastavRamec(kamera::umisteni(width(), ulozene.x, ulozene.y, zavislosti_.viditelnaPlocha()));
}

void KameraOkenko::uloz() { kamera::uloz(nastaveni(), ramec()); }

void KameraOkenko::resizeEvent(QResizeEvent* udalost) {
  QWidget::resizeEvent(udalost);
  // No layout manages the view, so it is made to fill the window by hand.
  pohled_->setGeometry(rect());
  // Round for the pointer too: presses outside the circle reach the window below.
  setMask(QRegion(rect(), QRegion::Ellipse));
}

// ---- The view ---------------------------------------------------------------------------------------------

KameraPohled::KameraPohled(KameraOkenko* okno) : QWidget(okno), okno_(okno) {
  // Moves must arrive with no button pressed too, for kurzor() to change the cursor over the edge.
  setMouseTracking(true);
  setAttribute(Qt::WA_Hover);
}

KameraPohled::~KameraPohled() = default;

// Switches the view to another session, or to none with null. The previous session must still
// exist at this point, because its sink is taken away first and only then deleted.
void KameraPohled::nastav(QMediaCaptureSession* relace) {
  if (relace_) relace_->setVideoSink(nullptr);
  if (sink_) {
    disconnect(sink_, nullptr, this, nullptr);
    delete sink_;
  }
  relace_ = relace;
  // Drops the last picture, so that the next session starts with the plain dark disc rather than
  // an old frame.
  snimek_ = QImage();
  if (relace) {
    sink_ = new QVideoSink(this);
    connect(sink_, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& snimek) { zobraz(snimek.toImage()); });
    relace->setVideoSink(sink_);
  }
  update();
}

void KameraPohled::zobraz(const QImage& snimek) {
  snimek_ = snimek;
  update();
}

void KameraPohled::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF r = rect();
  QPainterPath kruh;
  kruh.addEllipse(r);
  p.setClipPath(kruh);
  p.fillRect(r, QColor::fromRgbF(0.12f, 0.12f, 0.12f));
  if (!snimek_.isNull()) {
    // Fill the circle keeping the picture's proportions (the excess is cut off), mirrored like a mirror image.
    const QSizeF s = QSizeF(snimek_.size()).scaled(r.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF cil(r.center().x() - s.width() / 2, r.center().y() - s.height() / 2, s.width(), s.height());
    p.save();
    // Together the three steps map x to 2·centre − x: in a view 200 wide, 30 lands on 170.
    p.translate(r.center().x(), 0);
    p.scale(-1, 1);
    p.translate(-r.center().x(), 0);
    p.drawImage(cil, snimek_);
    p.restore();
  }
  p.setClipping(false);
  p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.85f), 3));
  p.setBrush(Qt::NoBrush);
  // Half the pen's width of 3 is taken off each side, so the ring's outer edge touches the
  // window's edge instead of being cut by it.
  p.drawEllipse(r.adjusted(1.5, 1.5, -1.5, -1.5));
}

void KameraPohled::kurzor(QPointF misto) {
  setCursor(kamera::naOkraji(bod(misto), width()) ? Qt::SizeFDiagCursor : Qt::OpenHandCursor);
}

void KameraPohled::mousePressEvent(QMouseEvent* udalost) {
  if (udalost->button() != Qt::LeftButton) return;
  // Positions are global because the window moves under the pointer, which would shift local ones.
  // Whether the drag resizes or moves is decided here, by the distance from the edge, and holds
  // until release.
  tah_ = Tah{bod(udalost->globalPosition()), okno_->ramec(), kamera::naOkraji(bod(udalost->position()), width())};
  if (!tah_->velikost) setCursor(Qt::ClosedHandCursor);
}

void KameraPohled::mouseMoveEvent(QMouseEvent* udalost) {
  if (!tah_) {
    kurzor(udalost->position());
    return;
  }
  const auto ted = bod(udalost->globalPosition());
  const auto V = okno_->zavislosti_.viditelnaPlocha();
  if (tah_->velikost) {
    // Both kinds of drag are computed from the frame and pointer at the press, not from the
    // previous move, so rounding to whole pixels does not add up.
    okno_->nastavRamec(kamera::zmenenaVelikost(tah_->ram, tah_->zacatek, ted, V));
  } else {
    const auto r = kamera::posunuto(tah_->ram, tah_->zacatek, ted, V);
    okno_->move(static_cast<int>(std::lround(r.x)), static_cast<int>(std::lround(r.y)));
  }
}

void KameraPohled::mouseReleaseEvent(QMouseEvent* udalost) {
  if (!tah_ || udalost->button() != Qt::LeftButton) return;
  tah_.reset();
  // Saved once per drag, at its end, rather than on each move.
  okno_->uloz();
  kurzor(udalost->position());
}

void KameraPohled::leaveEvent(QEvent* udalost) {
  QWidget::leaveEvent(udalost);
  setCursor(Qt::ArrowCursor);
}

}  // namespace tyrka
