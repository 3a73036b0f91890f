#include "support/QtJadroTestu.h"

// The models' results and the bus's notices come back on the main thread: one application per test program.
TYRKA_QT_JADRO_TESTU("account_test");
