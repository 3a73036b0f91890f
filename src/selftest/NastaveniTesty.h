#pragma once
// "--test-nastaveni": the settings model and how the cleaning, call-end and cleanup switches act. Prints one
// line per check and the summary line; no report file. Runs on the calling thread (a Qt core application is
// made when none exists). Returns 0 when every check passed, else 1.

namespace tyrka::samotest {

int testNastaveni();

}  // namespace tyrka::samotest
