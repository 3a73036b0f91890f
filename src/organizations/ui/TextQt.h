#pragma once
// UTF-8 text of the records as Qt text. Main thread only (like every widget using it).

#include <QString>

#include <string>

namespace tyrka {

inline QString qText(const std::string& s) { return QString::fromStdString(s); }

}  // namespace tyrka
