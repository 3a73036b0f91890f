#pragma once
// The video surface: the player's pictures painted to fit inside the widget with their aspect ratio kept, on
// black, without any controls (playback is driven by the control strip, a click layer and the keys). It paints
// the frames itself, so it also shows in pictures drawn off-screen. Several surfaces may show one player (the
// pane and the full-window video).
//
//   auto* obraz = new ObrazVidea(prehravac);   // a player whose engine is a MotorQt; any other shows black
//
// Main thread only.

#include <memory>

#include <QImage>
#include <QPointer>
#include <QVideoFrame>
#include <QWidget>

class QVideoSink;

namespace tyrka {

class ZvukPrehravac;

class ObrazVidea final : public QWidget {
  Q_OBJECT

 public:
  explicit ObrazVidea(std::shared_ptr<ZvukPrehravac> prehravac, QWidget* rodic = nullptr);

  // Shows another player; the same one changes nothing.
  void nastavPrehravac(std::shared_ptr<ZvukPrehravac> prehravac);
  const std::shared_ptr<ZvukPrehravac>& prehravac() const { return prehravac_; }
  // The picture now shown (null before the first frame).
  QImage snimek();
  // Rounds the surface's corners (0: square).
  void nastavZaobleni(double polomer);

 signals:
  // A single click anywhere on the picture.
  void klik();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void snimekPrisel(const QVideoFrame& snimek);

  std::shared_ptr<ZvukPrehravac> prehravac_;
  QPointer<QVideoSink> sink_;
  QMetaObject::Connection spojeni_;
  QVideoFrame snimekVidea_;  // the last frame; converted to an image only when painted
  QImage snimek_;
  bool zastaraly_ = false;
  double zaobleni_ = 0;
};

}  // namespace tyrka
