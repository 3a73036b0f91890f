#pragma once
// The camera bubble: the user's camera picture, mirrored, in a round floating window above all others on the
// recorded display. It never takes the keyboard focus; dragging its inside moves it, dragging its rim resizes it
// around its centre; place and diameter are kept in the settings ("kameraX", "kameraY", "kameraPrumer").
// Not excluded from the screen capture, so it is recorded into the video.
//
//   auto* bublina = new KameraOkenko();          // once, kept for the life of the process
//   bublina->chyba = [](const std::string& text) { ...alert... };
//   bublina->ukaz();    // a whole-display video starts with "kameraVidea" on
//   bublina->skryj();   // the recording stops or is interrupted
//
// Everything here is main thread only.

#include <QCameraDevice>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "recorder/KameraGeometrie.h"

class QMediaCaptureSession;
class QVideoSink;

namespace tyrka {

namespace sys {
class UlozisteNastaveni;
}

class KameraOkenko;

// Whether this program may use the camera.
enum class PristupKeKamere { povolen, neurcen, odepren };

// What the bubble works with; every member has a working default for this computer, tests replace single ones.
struct ZavislostiKamery {
  // The access state. Default: refused when camera devices exist and none of them may be opened, else granted.
  std::function<PristupKeKamere()> pristup;
  // Asks for access; the answer may come on any thread. Default: answers at once with the access state.
  std::function<void(std::function<void(bool povoleno)>)> pozadejPristup;
  // The camera to show, or none. Default: a camera facing the user, else the system's default, else the first.
  std::function<std::optional<QCameraDevice>()> vyberKameru;
  // The bounds of the display that screen videos record (the X server's pixels), or none. Default:
  // ObrazovkaVidea::obrazovka().
  std::function<std::optional<kamera::Obdelnik>()> nahravanyDisplej;
  // The visible area of the recorded display (screen coordinates, without panels and docks); an empty rectangle
  // when there is no screen. Default: the available area of the desktop's screen that shows the recorded
  // display (kamera::viditelnaPlochaDispleje), the primary screen's when no display is known.
  std::function<kamera::Obdelnik()> viditelnaPlocha;
  // The settings store. nullptr: the shared one.
  sys::UlozisteNastaveni* nastaveni = nullptr;
};

// The bubble's content: the picture filling a circle (cropped, keeping its proportions, mirrored), a grey
// background until the picture arrives, and a white rim. Pointer presses move or resize its window.
class KameraPohled final : public QWidget {
  Q_OBJECT

 public:
  explicit KameraPohled(KameraOkenko* okno);
  ~KameraPohled() override;
  KameraPohled(const KameraPohled&) = delete;
  KameraPohled& operator=(const KameraPohled&) = delete;

  // Shows the picture of a capture session, or removes it (back to the grey background) when given none.
  void nastav(QMediaCaptureSession* relace);
  // Shows one picture as if the camera had sent it (the picture is drawn mirrored).
  void zobraz(const QImage& snimek);
  bool maSnimek() const { return !snimek_.isNull(); }

 protected:
  void paintEvent(QPaintEvent* udalost) override;
  void mousePressEvent(QMouseEvent* udalost) override;
  void mouseMoveEvent(QMouseEvent* udalost) override;
  void mouseReleaseEvent(QMouseEvent* udalost) override;
  void leaveEvent(QEvent* udalost) override;

 private:
  struct Tah {
    kamera::Bod zacatek;     // the pointer's screen position at the press
    kamera::Obdelnik ram;    // the window's frame at the press
    bool velikost = false;   // true: resizing at the rim; false: moving
  };

  void kurzor(QPointF bod);

  KameraOkenko* okno_;
  QPointer<QMediaCaptureSession> relace_;
  QPointer<QVideoSink> sink_;
  QImage snimek_;
  std::optional<Tah> tah_;
};

// The round, non-activating floating window that holds the bubble.
class KameraOkenko final : public QWidget {
  Q_OBJECT

 public:
  explicit KameraOkenko(ZavislostiKamery zavislosti = {});
  ~KameraOkenko() override;
  KameraOkenko(const KameraOkenko&) = delete;
  KameraOkenko& operator=(const KameraOkenko&) = delete;

  // Shows the bubble and starts the camera, asking for access first when needed. Nothing when it is shown.
  void ukaz();
  // Hides the bubble and stops the camera. A show still waiting for the access answer is called off, so the
  // camera never comes on after the recording that wanted it has ended.
  void skryj();

  // Reports a failure in a Czech sentence; set by the owner.
  std::function<void(const std::string& text)> chyba;

  KameraPohled& pohled() { return *pohled_; }
  // True while a camera session exists.
  bool kameraBezi() const { return relace_ != nullptr; }

  static constexpr const char* textBezPristupu = "Uxo Týrka nemá přístup ke kameře.";
  static constexpr const char* textBezKamery = "Nenašel jsem kameru.";

 protected:
  void resizeEvent(QResizeEvent* udalost) override;

 private:
  friend class KameraPohled;
  struct Relace;

  void spustKameru();
  std::optional<QCameraDevice> vyberKameru();
  void umisti();
  void uloz();
  kamera::Obdelnik oriznuto(const kamera::Obdelnik& r) const;
  kamera::Obdelnik ramec() const;
  void nastavRamec(const kamera::Obdelnik& r);
  void ohlas(const char* text);
  sys::UlozisteNastaveni& nastaveni() const;

  ZavislostiKamery zavislosti_;
  KameraPohled* pohled_;
  std::unique_ptr<Relace> relace_;
  // Counts show and hide requests: an access answer belongs to the request it was asked for.
  std::uint64_t generace_ = 0;
};

}  // namespace tyrka
