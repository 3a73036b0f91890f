#pragma once
// The player's engine on Qt Multimedia: a QMediaPlayer with a QAudioOutput on the default output and a
// QVideoSink that the video surfaces (ObrazVidea) paint from; its 0.25 s tick is a timer. Seeks go to the
// exact millisecond. A paused video shows the picture at its position: after loading and after a seek in pause a
// local file is paused, so the media system prerolls the picture there; a stream over http delivers pictures
// only while it plays, so it plays without sound up to the first picture and stands again at the position asked
// for. A local file played again from its start after its end is loaded afresh (the media system's ended
// pipeline, played on, could stand still at its start while reporting that it plays); so is a local file played
// after it was sought while standing (after loading, or while paused), and it starts where it stood: the sound
// output's clock, which times the player, counted the standing time on after such a seek, and the play stood
// (position and sound) for that long. A picture's arrival is acted on after the media system has handed it over.
// An error of the media system (the file went away, a broken stream) is reported once as the end of the file,
// without a message.
//
//   auto p = std::make_shared<ZvukPrehravac>(std::make_unique<MotorQt>(url), url, okoli);
//
// Main thread only.

#include <optional>

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <QVideoSink>

#include "library/MotorPrehravace.h"

namespace tyrka {

class MotorQt final : public QObject, public MotorPrehravace {
  Q_OBJECT

 public:
  // Opens `url` (a local file or an http(s) address), paused at its start.
  explicit MotorQt(const QUrl& url, QObject* rodic = nullptr);
  ~MotorQt() override;

  void nastavUdalosti(Udalosti udalosti) override;
  double cas_s() const override;
  std::optional<double> delka_s() const override;
  float rychlost() const override;
  void hraj(float rychlost) override;
  void pauza() override;
  void skoc(double cas_s, std::function<void()> hotovo) override;
  void nahrad(const std::filesystem::path& soubor, std::function<void()> nahrano) override;

  // The pictures of a video (its last frame stays there while paused).
  QVideoSink* obraz() { return &obraz_; }
  QMediaPlayer& player() { return player_; }

 private:
  void stavMedia(QMediaPlayer::MediaStatus stav);
  void ukazSnimek();
  void zkontrolujSkok();
  void dotahniSkok(qint64 ms, int pokus);
  void snimekPrisel();
  bool nactiPoKonci();
  void nactiZnovu(qint64 cil_ms);
  void spust(float rychlost);

  Udalosti udalosti_;
  QAudioOutput vystup_;
  QVideoSink obraz_;
  QMediaPlayer player_;
  QTimer tik_;
  bool hraje_ = false;
  bool chyba_ = false;
  bool hledaSnimek_ = false;  // waiting for the picture at the position
  qint64 cilSnimku_ms_ = 0;
  std::optional<qint64> odlozenySkok_ms_;  // a seek asked while the file was loading
  std::function<void()> nahrano_;
  std::function<void()> skokHotovo_;  // runs once the position reached cilSkoku_ms_
  qint64 cilSkoku_ms_ = 0;
  int pokusySkoku_ = 0;
  bool naKonci_ = false;     // the media system reached the end of the file and has not been loaded again since
  bool nacitaZnovu_ = false;  // loaded again after the end, not yet there
  std::optional<float> hratPoNacteni_;  // a start asked while the file loads again: its speed
  qint64 cilPoNacteni_ms_ = 0;          // where that start begins
  std::optional<qint64> staloNa_ms_;    // loading again: where it stood, shown until it stands there
  bool hodinyPlati_ = false;  // the sound output has not stood emptied by a seek since it last played
};

}  // namespace tyrka
