#pragma once
// A player that the main window's keys drive: the player of the recording shown in the library, or the video
// that fills the window. Its pane registers it with the main window while it is on screen; Space plays or
// pauses, the arrows seek. Main thread only.

namespace tyrka {

class OvladanyPrehravac {
 public:
  virtual ~OvladanyPrehravac() = default;
  // The playback position in seconds.
  virtual double cas() const = 0;
  // Seeks to a position in seconds; the player keeps it within the recording.
  virtual void skoc(double cas_s) = 0;
  // Plays when paused, pauses when playing.
  virtual void prepni() = 0;
};

}  // namespace tyrka
