#pragma once
// The media player's pipelines (Qt Multimedia over GStreamer) timed by their sound output.
//
// Qt's GStreamer player runs every pipeline on the system clock and makes its sound sink follow that clock. A
// sound server starts a new output stream late (a suspended or idle output, a busy machine: seen from half a
// second to three), and a sink that follows another clock catches up by dropping what it was late for: the first
// seconds of every play are lost, and a play that starts late enough is silent. Timed by the sound output's own
// clock, as GStreamer times a player by default, the picture and the position wait for the sound to start
// instead, and the sound plays from where the play began.
//
// GStreamer is reached at run time (the library Qt Multimedia itself loads), so nothing here needs its headers.

namespace tyrka::media {

// From now on, every player pipeline of Qt Multimedia that gains an element takes its clock from its sound output
// again (GStreamer's own choice of clock). Once per process; later calls do nothing. False when GStreamer cannot be
// reached (another media backend, the library missing): players keep the system clock. Call after the first
// QMediaPlayer exists (GStreamer is initialised then) and before it is given a file. Main thread.
bool prehravaceNaHodinachZvuku();

}  // namespace tyrka::media
