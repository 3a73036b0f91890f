#pragma once
// The clipboard: a text as plain text; a file so that pasting it into a chat or a mail attaches it (a file list,
// "text/uri-list", and the form GNOME's and other file managers paste, "x-special/gnome-copied-files").
// Main thread only.

#include <filesystem>
#include <memory>
#include <string>

class QMimeData;

namespace tyrka::ui {

void textDoSchranky(const std::string& text);
void souborDoSchranky(const std::filesystem::path& soubor);

// What souborDoSchranky puts on the clipboard.
std::unique_ptr<QMimeData> dataSouboru(const std::filesystem::path& soubor);

}  // namespace tyrka::ui
