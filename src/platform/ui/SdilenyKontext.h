#pragma once
// The process-wide shared OpenGL context the browser engine composes with, made only when the engine is first
// used. Left to Qt, it is made while the QApplication is built (the browser engine asks for it as soon as its
// library is loaded): that loads the software OpenGL driver and its compiler into a bar that never shows a web
// page.
//
//   odlozSdilenyKontext();       // in main(), before the QApplication exists
//   pripravSdilenyKontext();     // main thread, before the first browser engine object

namespace tyrka::ui {

// Puts an empty (not yet created) shared context in place, so that neither the QApplication nor the browser
// engine makes one while starting. Call once, before any QApplication exists.
void odlozSdilenyKontext();

// Creates the shared context when it is empty (after odlozSdilenyKontext()), or makes one when there is none;
// leaves one that exists alone. Main thread only; blocks while the OpenGL driver loads.
void pripravSdilenyKontext();

// Whether the shared context exists and was created.
bool sdilenyKontextPripraven();

}  // namespace tyrka::ui
