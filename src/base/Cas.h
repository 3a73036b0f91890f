#pragma once
// Time stamps that name recordings and the length text shown beside the bar. Pure functions, any thread.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tyrka {

// The current local time as "yyyy-MM-dd_HH-mm-ss" (e.g. "2025-03-14_09-05-07"), in the system's
// time zone. Names meeting folders and video files; a meeting folder's name is its id on the service.
std::string casovaZnacka();
std::string casovaZnacka(std::chrono::system_clock::time_point kdy);
// Dates read from outside (names, metadata, the service) are taken only within [1970-01-01, 2200-01-01): a
// time point past 2262 does not fit the clock's nanoseconds and would wrap into the past.
inline constexpr int kPrvniRokCasu = 1970;
inline constexpr int kRokZaRozsahemCasu = 2200;

// The local time a "yyyy-MM-dd_HH-mm-ss" name stands for; nothing when the text is no such time stamp or its
// date lies outside the range above.
std::optional<std::chrono::system_clock::time_point> casZNazvu(const std::string& nazev);

// An internet date-time in UTC with whole seconds, "yyyy-MM-ddTHH:mm:ssZ" (e.g. "2025-03-14T08:05:07Z"):
// the form of "created_at" and of every time the uploader stores or sends.
std::string casIso(std::chrono::system_clock::time_point kdy);
// The moment such a text names: "yyyy-MM-ddTHH:mm:ss" then "Z" or an offset "+hh:mm", "-hh:mm", "+hhmm" or
// "-hhmm". Nothing for anything else, fractional seconds and a missing zone included, and for a field out of
// its range (month 13, 30 February, 24:00), and for a moment outside the range above (year 2999).
std::optional<std::chrono::system_clock::time_point> casZIso(std::string_view text);
// Whether `text` has that form but names a moment outside the range: a date, only one we cannot place. A
// rule that acts on age treats it as no reason to act.
bool isoMimoRozsah(std::string_view text);

// Seconds since 1970-01-01 UTC, with their fraction: how a recording's start and end are stored.
inline double sekundOd1970(std::chrono::system_clock::time_point t) {
  return std::chrono::duration<double>(t.time_since_epoch()).count();
}

// Whole seconds toward zero as log and message texts show them ("12" for 12.9); "0" for a value that is no
// finite number.
std::string celeSekundy(double s);

// A recording length: "m:ss" below one hour, "h:mm:ss" from one hour up; the leading field is never
// padded (75 → "1:15", 3725 → "1:02:05"). A negative length reads as 0.
std::string formatDelky(std::int64_t sekundy);

}  // namespace tyrka
