#pragma once
// A sleep that a stop ends: for jobs and queue items (sys::Vlakna, sys::Fronta) whose work waits between
// steps and must end as soon as their owner asks them to stop.
//
//   if (!sys::spiDokudBezi(5s)) return;   // the owner asked this job to stop meanwhile

#include <chrono>

namespace tyrka::sys {

// Sleeps up to `doba` unless this thread's current stop token (aktualniZastaveni()) is asked to stop first
// (at once when it already is): true when the whole time passed, false when asked to stop. Any thread.
bool spiDokudBezi(std::chrono::nanoseconds doba);

}  // namespace tyrka::sys
