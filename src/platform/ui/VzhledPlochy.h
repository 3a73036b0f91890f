#pragma once
// The desktop's colour-scheme preference and the Qt application the picture self-tests draw with.

#include <memory>

class QApplication;

namespace tyrka::ui {

// Whether the desktop asks applications for a dark appearance: "ZRM_VZHLED" ("tmavy" / "svetly") when set,
// else GTK_THEME ending in ":dark", else the GTK settings file's gtk-application-prefer-dark-theme or a theme
// name ending in "-dark", else a dark window colour in the application palette. Light when nothing says
// dark. Main thread only (reads the palette when an application exists).
bool plochaChceTmavy();

// The Qt application for drawing widgets into pictures: when none exists, makes one, and without an X display
// (DISPLAY empty) on Qt's off-screen platform, so drawing works on a machine with no screen. Returns nothing
// when an application already exists.
std::unique_ptr<QApplication> aplikaceProObrazky(int& argc, char** argv);

}  // namespace tyrka::ui
