#include "library/ui/MotorQt.h"

#include <cmath>

#include <QVideoFrame>

#include "platform/media/GstHodinyZvuku.h"

namespace tyrka {

MotorQt::MotorQt(const QUrl& url, QObject* rodic) : QObject(rodic) {
  player_.setAudioOutput(&vystup_);
  player_.setVideoSink(&obraz_);
  connect(&player_, &QMediaPlayer::durationChanged, this, [this](qint64 ms) {
    if (ms > 0 && udalosti_.delka) udalosti_.delka(static_cast<double>(ms) / 1000.0);
  });
  connect(&player_, &QMediaPlayer::mediaStatusChanged, this, &MotorQt::stavMedia);
  connect(&player_, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState stav) {
    if (stav != QMediaPlayer::PlayingState) hraje_ = false;
  });
  connect(&player_, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error chyba, const QString&) {
    if (chyba == QMediaPlayer::NoError || chyba_) return;
    chyba_ = true;
    hraje_ = false;
    if (udalosti_.konec) udalosti_.konec();
  });
  // The media system hands a picture over while its video output waits for the main thread (at most 0.3 s): a
  // call into the player from within that hand-over (a seek, which waits for the pipeline to settle) held the
  // output past its wait, which then failed the stream. What a picture sets off runs after the hand-over.
  connect(&obraz_, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& snimek) {
    if (snimek.isValid() && hledaSnimek_) QMetaObject::invokeMethod(this, &MotorQt::snimekPrisel, Qt::QueuedConnection);
  });
  tik_.setInterval(250);
  connect(&tik_, &QTimer::timeout, this, [this] {
    if (udalosti_.tik) udalosti_.tik();
  });
  tik_.start();
  // Timed by the sound output rather than the system clock: a sound server that starts the output late would
  // otherwise cost the first seconds of sound, or all of it (see GstHodinyZvuku.h). Before the file is given, so
  // the pipeline built for it already takes that clock.
  media::prehravaceNaHodinachZvuku();
  player_.setSource(url);
}

MotorQt::~MotorQt() {
  tik_.stop();
  player_.stop();
}

void MotorQt::nastavUdalosti(Udalosti udalosti) { udalosti_ = std::move(udalosti); }

void MotorQt::stavMedia(QMediaPlayer::MediaStatus stav) {
  switch (stav) {
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferedMedia: {
      if (nahrano_) std::exchange(nahrano_, {})();
      // Loaded and standing: the loading emptied its output (see hraj).
      if (stav == QMediaPlayer::LoadedMedia && !hraje_ && !skokHotovo_ && !hratPoNacteni_ && !nacitaZnovu_)
        hodinyPlati_ = false;
      if (stav == QMediaPlayer::LoadedMedia && !skokHotovo_) ukazSnimek();
      // A seek asked while the file was still loading was dropped by the media system: asked again now.
      if (odlozenySkok_ms_) dotahniSkok(*std::exchange(odlozenySkok_ms_, std::nullopt), 0);
      // A play asked while the file loaded again starts now, where it stood before.
      nacitaZnovu_ = false;
      if (cilPoNacteni_ms_ == 0) staloNa_ms_.reset();
      if (const qint64 cil = std::exchange(cilPoNacteni_ms_, 0); cil > 0) {
        // The file just loaded keeps a seek only while it stands paused, and its first start goes back to where
        // the file stood before a seek still settling: a start asked meanwhile waits until the file stands there
        // (a pause meanwhile wins).
        if (player_.playbackState() == QMediaPlayer::StoppedState) player_.pause();
        skoc(static_cast<double>(cil) / 1000.0, [this, predtim = std::exchange(skokHotovo_, {})] {
          staloNa_ms_.reset();
          if (hratPoNacteni_) spust(*std::exchange(hratPoNacteni_, std::nullopt));
          if (predtim) predtim();
        });
      } else if (hratPoNacteni_ && !skokHotovo_) {
        spust(*std::exchange(hratPoNacteni_, std::nullopt));
      }
      break;
    }
    case QMediaPlayer::EndOfMedia:
      hraje_ = false;
      naKonci_ = true;
      break;
    case QMediaPlayer::InvalidMedia:
      staloNa_ms_.reset();
      nahrano_ = {};
      nacitaZnovu_ = false;
      hratPoNacteni_.reset();
      break;
    default:
      break;
  }
}

double MotorQt::cas_s() const {
  // Loading again to play on: it stands where it stood until it plays.
  if (staloNa_ms_) return static_cast<double>(*staloNa_ms_) / 1000.0;
  return static_cast<double>(player_.position()) / 1000.0;
}

std::optional<double> MotorQt::delka_s() const {
  const qint64 ms = player_.duration();
  if (ms <= 0) return std::nullopt;
  return static_cast<double>(ms) / 1000.0;
}

float MotorQt::rychlost() const {
  if (hratPoNacteni_) return *hratPoNacteni_;  // a start waits for the file loaded again: it counts as playing
  return hraje_ ? static_cast<float>(player_.playbackRate()) : 0.0f;
}

void MotorQt::ukazSnimek() {
  if (hraje_ || chyba_ || !player_.hasVideo()) return;
  if (!hledaSnimek_) cilSnimku_ms_ = player_.position();
  hledaSnimek_ = true;
  // A local file prerolls when paused: the picture at the position comes without playing. (Playing it muted up
  // to the first picture and pausing there left its stream broken: it failed as soon as it played on.) A stream
  // over http gives no picture while paused, so it plays without sound up to the first picture.
  if (player_.source().isLocalFile()) {
    if (player_.playbackState() != QMediaPlayer::PausedState) player_.pause();
    return;
  }
  vystup_.setMuted(true);
  player_.play();
}

void MotorQt::snimekPrisel() {
  if (!hledaSnimek_) return;
  hledaSnimek_ = false;
  if (hraje_) return;  // playback started meanwhile: it goes on, with sound
  // A stream over http played up to this picture: it stands again where it was asked to. (A local file
  // prerolled the picture where it stands.)
  if (!player_.source().isLocalFile()) {
    if (player_.playbackState() == QMediaPlayer::PlayingState) player_.pause();
    if (std::llabs(player_.position() - cilSnimku_ms_) > 1) player_.setPosition(cilSnimku_ms_);
  }
  vystup_.setMuted(false);
}

bool MotorQt::nactiPoKonci() {
  if (!naKonci_ || !player_.source().isLocalFile()) return false;
  // The ended pipeline, played again from its start, could stay there while the media system reported that it
  // plays and had the data: under load now and then a replay never moved and had no sound. The file loaded afresh
  // plays like the first time, from its start.
  nactiZnovu(0);
  return true;
}

void MotorQt::nactiZnovu(qint64 cil_ms) {
  naKonci_ = false;
  cilPoNacteni_ms_ = cil_ms;
  staloNa_ms_ = cil_ms;
  nacitaZnovu_ = true;
  hledaSnimek_ = false;
  odlozenySkok_ms_.reset();
  hratPoNacteni_.reset();
  const QUrl zdroj = player_.source();
  player_.setSource(QUrl());
  player_.setSource(zdroj);
}

void MotorQt::hraj(float rychlost) {
  if (chyba_) return;
  if (!nactiPoKonci() && !nacitaZnovu_ && !hodinyPlati_ && player_.source().isLocalFile() &&
      player_.playbackState() != QMediaPlayer::PlayingState) {
    // The player is timed by its sound output's clock (GstHodinyZvuku.h). A seek while the output stands (after
    // loading, or while paused) empties it, and from then on the sound server's client counts the stopped
    // stream's time on as if it played: the play that followed began as far ahead as the file had waited since,
    // so it stood, position and sound, until the stream caught up (seconds, or as long as the user had waited).
    // Loaded afresh and started as soon as it stands there again, the new output's clock has counted only the
    // loading, and the file plays from where it stood at once.
    nactiZnovu(skokHotovo_ ? cilSkoku_ms_ : player_.position());
  }
  hledaSnimek_ = false;
  vystup_.setMuted(false);
  hraje_ = true;
  const auto stav = player_.mediaStatus();
  if (nacitaZnovu_ && (stav == QMediaPlayer::LoadingMedia || stav == QMediaPlayer::NoMedia)) {
    // Loaded again after the end: it plays once the media system has the file (a play asked before that would
    // be dropped); until then it counts as playing.
    hratPoNacteni_ = rychlost;
    return;
  }
  spust(rychlost);
}

void MotorQt::spust(float rychlost) {
  staloNa_ms_.reset();
  hraje_ = true;
  player_.setPlaybackRate(rychlost);
  if (player_.playbackState() != QMediaPlayer::PlayingState) player_.play();
  hraje_ = true;
  hodinyPlati_ = true;
}

void MotorQt::pauza() {
  hraje_ = false;
  hratPoNacteni_.reset();
  hledaSnimek_ = false;
  vystup_.setMuted(false);
  if (player_.playbackState() == QMediaPlayer::PlayingState) player_.pause();
}

void MotorQt::skoc(double cas_s, std::function<void()> hotovo) {
  if (!std::isfinite(cas_s) || cas_s < 0) cas_s = 0;
  const auto ms = static_cast<qint64>(std::llround(cas_s * 1000.0));
  // Back to the start after the end: the file is loaded again, which leaves it standing at its start. (Loaded
  // again and sought elsewhere, the media system failed on the seek: a seek elsewhere goes to the ended file.)
  if (ms == 0 && nactiPoKonci()) {
    skokHotovo_ = std::move(hotovo);
    cilSkoku_ms_ = 0;
    pokusySkoku_ = 0;
    if (skokHotovo_) QMetaObject::invokeMethod(this, &MotorQt::zkontrolujSkok, Qt::QueuedConnection);
    return;
  }
  naKonci_ = false;
  player_.setPosition(ms);
  // A seek followed by a start (hotovo) leaves the output no time to stand; see zkontrolujSkok.
  if (!hotovo && player_.playbackState() != QMediaPlayer::PlayingState) hodinyPlati_ = false;
  if (nacitaZnovu_) cilPoNacteni_ms_ = ms;  // loading again: it stands there once loaded
  if (staloNa_ms_) staloNa_ms_ = ms;
  odlozenySkok_ms_.reset();
  const auto stav = player_.mediaStatus();
  if (stav == QMediaPlayer::LoadingMedia || stav == QMediaPlayer::NoMedia)
    odlozenySkok_ms_ = ms;
  else if (!hotovo && player_.playbackState() == QMediaPlayer::StoppedState)
    dotahniSkok(ms, 0);
  if (hledaSnimek_) cilSnimku_ms_ = ms;
  if (!hraje_ && !hotovo) {
    cilSnimku_ms_ = ms;
    ukazSnimek();
  }
  // What follows the seek waits until the media system stands there (a seek made while a new file is still
  // settling can be dropped: it is asked once more), at most 3 s.
  skokHotovo_ = std::move(hotovo);
  cilSkoku_ms_ = ms;
  pokusySkoku_ = 0;
  if (skokHotovo_) QMetaObject::invokeMethod(this, &MotorQt::zkontrolujSkok, Qt::QueuedConnection);
}

void MotorQt::dotahniSkok(qint64 ms, int pokus) {
  // A stopped player (a sound file never played) drops seeks: paused it keeps them once the media system stands
  // there, which takes a moment; asked again every 0.2 s for 3 s at most, until playback takes over.
  if (pokus > 0 && (hraje_ || std::llabs(player_.position() - ms) <= 300)) return;
  if (pokus >= 15) return;
  if (hledaSnimek_) cilSnimku_ms_ = ms;
  if (player_.playbackState() == QMediaPlayer::StoppedState) player_.pause();
  player_.setPosition(ms);
  QTimer::singleShot(200, this, [this, ms, pokus] { dotahniSkok(ms, pokus + 1); });
}

void MotorQt::zkontrolujSkok() {
  if (!skokHotovo_) return;
  const bool tam = std::llabs(player_.position() - cilSkoku_ms_) <= 300;
  if (!tam && ++pokusySkoku_ < 30) {
    if (pokusySkoku_ % 5 == 0) player_.setPosition(cilSkoku_ms_);
    QTimer::singleShot(100, this, &MotorQt::zkontrolujSkok);
    return;
  }
  std::exchange(skokHotovo_, {})();
  if (!hraje_) hodinyPlati_ = false;  // it stands after the seek: a later start loads it afresh
  // Still paused after what followed the seek: show the picture there.
  if (!hraje_) ukazSnimek();
}

void MotorQt::nahrad(const std::filesystem::path& soubor, std::function<void()> nahrano) {
  hraje_ = false;
  hledaSnimek_ = false;
  chyba_ = false;
  naKonci_ = false;
  nacitaZnovu_ = false;
  hratPoNacteni_.reset();
  odlozenySkok_ms_.reset();
  hodinyPlati_ = true;  // its seek there and the start that follows it come at once (see zkontrolujSkok)
  staloNa_ms_.reset();
  nahrano_ = std::move(nahrano);
  player_.setSource(QUrl::fromLocalFile(QString::fromStdString(soubor.string())));
}

}  // namespace tyrka
