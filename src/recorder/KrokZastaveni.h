#pragma once
// The steps of a meeting's stop in their order, for a test that watches the stop (Nahravac::poKroku).

namespace tyrka {

enum class KrokZastaveni {
  streamZastaven,     // the capture stopped
  mikrofonZastaven,   // "mic.m4a" closed
  zivyDokoncen,       // the live transcript's last round asked for
  necinny,            // `rezim` cleared: the recorder reads as idle, `uklada` still true
  stopyDokonceny,     // "system.m4a" finished
  movJson,            // the meeting movie finished and "mov.json" written
  smichano,           // "smichano.m4a" made
  metadata,           // "metadata.json" written
  zarazeno,           // queued for cleaning
};

}  // namespace tyrka
