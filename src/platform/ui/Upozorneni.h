#pragma once
// Alerts of the bar application: a failure the user must read (a recording did not start, stopped, lost its
// microphone). The alert is a window of its own above the others that blocks nothing: the bar's buttons keep
// working while it is open, so a running recording can always be stopped.

#include <QString>

class QMessageBox;

namespace tyrka::ui {

// Shows a warning with the message and the details under it, and an OK button that closes it; returns at
// once. The window deletes itself when closed; the returned pointer is for tests (pictures, clicking it).
// Main thread only.
QMessageBox* ukazUpozorneni(const QString& zprava, const QString& informace);

}  // namespace tyrka::ui
