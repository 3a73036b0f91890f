#pragma once
// Self-test modes of the organisation's team recordings, against the service with the login stored on this
// computer. Each takes the picture path prefix, prints its lines on standard output and returns the process's
// exit status (the caller ends the process).
//
//   "--test-tym-nahled"       samotestTymu      prefix of the pictures "<prefix>-tmavy.png", "<prefix>-svetly.png"
//   "--test-multiorg-nahled"  samotestMultiorg  prefix of five pictures (the picker open, the capsules, the switch)

#include <filesystem>
#include <string>

namespace tyrka::samotest {

// Loads the team recordings and the detail of the first of the first 40 with a short summary (moved to the top),
// prints "tým: <n> nahrávek, detail: <title or ->" and pictures the library on its "Tým" filter in both
// appearances. 0 when the list is not empty and both pictures were written.
int samotestTymu(const std::string& predpona);

// For an account in two or more organisations: pictures the library with the organisation list open, then with
// every team recording in the active organisation, switches to the first other organisation, checks that the
// service answers for it ("CHYBA přepnutí" when not) and pictures that; "aktivniOrg" is put back at every end.
// 1 with "účet nemá víc organizací" for fewer than two.
int samotestMultiorg(const std::string& predpona);

// Where a picture goes: the prefix without its last extension, "-", the name, ".png".
std::filesystem::path cestaObrazkuTymu(const std::string& predpona, const std::string& nazev);

}  // namespace tyrka::samotest
