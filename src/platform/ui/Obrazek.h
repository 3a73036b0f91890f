#pragma once
// Pictures of widgets: a widget drawn off-screen into a PNG file.

#include <filesystem>

class QImage;
class QWidget;

namespace tyrka::ui {

// Draws the widget with its children at its current size into an image at device pixel ratio 1
// (so the PNG has exactly width × height pixels whatever the screen's scale) and writes it as
// PNG, atomically. The widget need not be shown. Main thread only. Throws std::runtime_error
// naming the path when the widget is empty or the file cannot be written.
void ulozObrazek(QWidget& widget, const std::filesystem::path& cesta);

// The widget with its children drawn at `meritko` pixels per point: the picture is the widget's width and height
// (whole points) times the scale, its device pixel ratio the scale. The widget need not be shown. Main thread only.
// An empty widget gives a null image.
QImage vykresliPohled(QWidget& pohled, double meritko);

// Writes vykresliPohled(pohled, meritko) as a PNG file at `cesta` (an existing file is replaced; no folder is
// made). Returns true when the file was written; every failure (empty widget, no PNG data, unwritable path) gives
// false and logs nothing. Main thread only.
bool ulozPohled(QWidget& pohled, const std::filesystem::path& cesta, double meritko = 2.0);

}  // namespace tyrka::ui
