#pragma once
// How the application connects the subsystems at launch: each subsystem core owns the small interface through
// which it reaches a neighbour, and only the application, which links them all, plugs the real neighbour in.
//
//   // at launch, before any recording:
//   zapojSubsystemy();
//   Nahravac nahravac(zapojNahravac({}));
//   Odesilac odesilac(zapojOdesilac({}));
//   nahravac.movHotov = poHotovemFilmu(odesilac);

#include <functional>
#include <memory>

#include "library/KnihovnaData.h"
#include "recorder/Nahravac.h"
#include "upload/Odesilac.h"
#include "web-library/MistniNahravky.h"

namespace tyrka {

class ZiveSledovani;
class ZivyPrepis;

// The live transcript of a recording together with its live delivery: new lines go to the delivery, the
// transcript's end ends the delivery.
class ZivyPrepisSDorucenim final : public ZivyPrepisNahravky {
 public:
  // Makes both and starts them.
  explicit ZivyPrepisSDorucenim(const ZacatekZivehoPrepisu& zacatek);
  void pridej(int stopa, double cas, const float* vzorky, int64_t pocet) override;
  void dokonci() override;

  const ZivyPrepis& prepis() const { return *prepis_; }
  const ZiveSledovani& sledovani() const { return *sledovani_; }

 private:
  std::shared_ptr<ZivyPrepis> prepis_;
  std::shared_ptr<ZiveSledovani> sledovani_;
};

// The recorder's neighbours that `z` leaves empty: the live transcript with its delivery, the cleaning queue
// and the join of a video's parts. Members already set stay.
Nahravac::Zavislosti zapojNahravac(Nahravac::Zavislosti z);

// The uploader's neighbours that `z` leaves empty: the cleaning queue's view of a meeting (whether the upload
// waits for its cleaning, its report and the report's key), the video assembly's side files of a screen
// video (track decoder, levelled audio, its making and preparation, the cleaning mark), the file
// transcription on the process's shared on-device engine, and the piece upload of the meeting movie with its
// error texts. Members already set stay.
Odesilac::Zavislosti zapojOdesilac(Odesilac::Zavislosti z);

// The library scan's neighbours that `z` leaves empty: the cleaning queue's state of a meeting and of a
// finished screen video, so every list of recordings (the native library, the web page's local list) shows
// the same badges. Members already set stay.
KnihovnaData::Sousede zapojKnihovnu(KnihovnaData::Sousede z);

// The web library's local list's neighbours that `z` leaves empty: the screen videos whose share-link upload
// runs now (the share service's progress table) and its own library scan's neighbours (zapojKnihovnu).
// Members already set stay. Main thread (the share service lives there).
MistniNahravky::Sousede zapojMistniNahravky(MistniNahravky::Sousede z);

// A finished meeting movie goes to the meeting uploader's movie loop over the recordings root. The uploader
// must outlive the recorder that calls this.
std::function<void(const std::filesystem::path&)> poHotovemFilmu(Odesilac& odesilac);

// Neighbours of the subsystems' shared parts: the video audio side file's cleaning queue, and the engine
// owner of the live transcript (one for the process; an owner already set stays).
// The video cleaning job reaches a movie's audio side file through these functions of the video assembly.
void pripojZvukFilmu();

// The live transcript's speech pieces (decimation filter, level rule, cutting, dictation gate, the shared
// engine) for live cleaning's block transcript.
void pripojRecCisteni();

void zapojSubsystemy();

}  // namespace tyrka
