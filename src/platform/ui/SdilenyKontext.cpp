#include "platform/ui/SdilenyKontext.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QSurfaceFormat>

QT_BEGIN_NAMESPACE
// Exported by Qt Gui (the share context of Qt::AA_ShareOpenGLContexts), declared only in a private header.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
QT_END_NAMESPACE

namespace tyrka::ui {

namespace {
// Ours for the whole process: every context the engine makes later shares with it.
QOpenGLContext* odlozeny = nullptr;

// After the QApplication's end nothing may use it: the global slot is cleared before the context goes.
void uvolni() {
  if (qt_gl_global_share_context() == odlozeny) qt_gl_set_global_share_context(nullptr);
  delete odlozeny;
  odlozeny = nullptr;
}
}  // namespace

void odlozSdilenyKontext() {
  if (qt_gl_global_share_context()) return;
  odlozeny = new QOpenGLContext;
  qt_gl_set_global_share_context(odlozeny);
  qAddPostRoutine(uvolni);
  // Widgets that draw with OpenGL look at the attribute to share with it.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

void pripravSdilenyKontext() {
  QOpenGLContext* k = qt_gl_global_share_context();
  if (k && k->isValid()) return;
  if (!k) {
    odlozeny = new QOpenGLContext;
    qAddPostRoutine(uvolni);
    k = odlozeny;
  }
  // Made before any screen existed: it takes the primary one now.
  k->setScreen(QGuiApplication::primaryScreen());
  k->setFormat(QSurfaceFormat::defaultFormat());
  k->create();
  qt_gl_set_global_share_context(k);
}

bool sdilenyKontextPripraven() {
  const QOpenGLContext* k = qt_gl_global_share_context();
  return k && k->isValid();
}

}  // namespace tyrka::ui
