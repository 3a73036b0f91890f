#pragma once
// Self-test modes of the sign-in and the onboarding wizard: the main window drawn off-screen in their states.
// Each prints one line per picture or check ("OK …" or "CHYBA …"), writes no report file and returns the exit
// status (1 when any line begins with "CHYBA"); the caller ends the process.
//
//   "--test-prihlaseni-ui" prefix   samotestPrihlaseniUI  six pictures "<prefix>-<state>.png" and the code rule
//   "--test-pruvodce-ui" folder     samotestPruvodceUI    twenty pictures of the wizard's steps in the folder
//
// No request reaches the service: the code check calls a hook, the permissions come from a preview.

#include <string>

namespace tyrka::samotest {

int samotestPrihlaseniUI(const std::string& cesta);
int samotestPruvodceUI(const std::string& slozka);

}  // namespace tyrka::samotest
