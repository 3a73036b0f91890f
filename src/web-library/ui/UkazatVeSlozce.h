#pragma once
// Shows one file or folder selected in the desktop's file browser (the FileManager1 service on the session bus);
// where no browser offers it, the folder that holds it opens instead. Returns at once. Main thread.

#include <filesystem>

namespace tyrka {

void ukazVeSlozce(const std::filesystem::path& kde);

}  // namespace tyrka
