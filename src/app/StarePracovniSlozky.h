#pragma once
// Work folders left by an earlier run that was killed in the middle of a long job (an audio cleaning leaves
// hundreds of megabytes): removed once at the start of the bar application, when no other process owns them.

#include "platform/sys/PracovniSlozky.h"

namespace tyrka {

// Sweeps the per-user temporary folders (the system's and the one on the recordings' disk) for the work
// folders of cleaning, video audio and track exports whose owner has ended; logs what it freed. With
// "ZRM_CISTENI_NECHAT" set (a developer keeps the cleaning's work files) cleaning folders stay. Blocks; a
// worker thread.
sys::UklizeneSlozky uklidStarePracovniSlozky();

}  // namespace tyrka
