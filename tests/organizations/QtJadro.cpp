#include "support/QtJadroTestu.h"

// The chooser's results come back on the main thread: one application for the whole test program.
TYRKA_QT_JADRO_TESTU("organizations_test");
