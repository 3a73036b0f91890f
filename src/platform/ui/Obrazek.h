#pragma once
// Pictures of widgets: a widget drawn off-screen into a PNG file.

#include <filesystem>

class QWidget;

namespace tyrka::ui {

// Draws the widget with its children at its current size into an image at device pixel ratio 1
// (so the PNG has exactly width × height pixels whatever the screen's scale) and writes it as
// PNG, atomically. The widget need not be shown. Main thread only. Throws std::runtime_error
// naming the path when the widget is empty or the file cannot be written.
void ulozObrazek(QWidget& widget, const std::filesystem::path& cesta);

}  // namespace tyrka::ui
