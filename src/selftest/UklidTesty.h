#pragma once
// The cleanup of old recordings as a user can watch it. Both print on standard output only (check lines
// indented, "  OK   " / "  CHYBA "), write no report file and run on the calling thread.
//
// "--test-uklid": a sample recordings root "zrm-test-uklid-<UUID>" in the per-user temporary folder (meetings
// and screen videos of known ages and upload states) and a file outside it; the cleanup as a dry run, as a real
// run with plenty and with little free space, then the library over the cleaned root; checks after each step.
// The root and the outside file stay for inspection. Returns 0 when every check passed, else 1.
//
// "--test-uklid-nanecisto": a dry run over the real recordings root, listing what a real run would delete
// (the real video check asks the service). Changes nothing; always returns 0.

namespace tyrka::samotest {

int samotestUklidu();
int samotestUklidNanecisto();

}  // namespace tyrka::samotest
