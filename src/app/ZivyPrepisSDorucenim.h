#pragma once
// The live transcript of a recording together with its live delivery: new lines go to the delivery, the
// transcript's end ends the delivery. The application's core makes one for each recording the recorder
// starts and keeps it after the recording until its last pass and its final deliveries are over.

#include <memory>

#include "platform/sys/Zivotnost.h"
#include "recorder/Sousede.h"
#include "speech/ZivyPrepis.h"
#include "upload/ZiveSledovani.h"

namespace tyrka {

// As an owner of threads it stops the transcript's queue and the delivery's threads (the transcript first: its
// end would otherwise start the delivery's final rounds).
class ZivyPrepisSDorucenim final : public ZivyPrepisNahravky, public sys::VlastnikVlaken {
 public:
  struct Zavislosti {
    ZivyPrepis::Zavislosti prepis;         // the engine owner and the gate
    ZiveSledovani::Nastaveni sledovani;    // the delivery's timing and its state callback
  };

  // Makes both and starts them.
  ZivyPrepisSDorucenim(const ZacatekZivehoPrepisu& zacatek, Zavislosti zavislosti);
  void pridej(int stopa, double cas, const float* vzorky, int64_t pocet) override;
  void dokonci() override;

  std::string nazevVlastnika() const override { return "živý přepis s doručením"; }
  void zastavPrijem() override {
    prepis_->zastavPrijem();
    sledovani_->zastavPrijem();
  }
  void pozadejZastaveni() override {
    prepis_->pozadejZastaveni();
    sledovani_->pozadejZastaveni();
  }
  bool pockej(Hodiny::time_point termin) override {
    const bool prepis = prepis_->pockej(termin);
    return sledovani_->pockej(termin) && prepis;
  }

  // The last pass has run and the final deliveries are over (or it never ended). Any thread.
  bool dobehlo() const;

  const ZivyPrepis& prepis() const { return *prepis_; }
  const ZiveSledovani& sledovani() const { return *sledovani_; }

 private:
  std::shared_ptr<ZivyPrepis> prepis_;
  std::shared_ptr<ZiveSledovani> sledovani_;
};

}  // namespace tyrka
