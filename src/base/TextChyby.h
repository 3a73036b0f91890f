#pragma once
// The text of a caught failure: what() of a std::exception, else `neznama`. Any thread.

#include <exception>
#include <string>
#include <string_view>

namespace tyrka {

std::string textChyby(const std::exception_ptr& chyba, std::string_view neznama = "neznámá chyba");

}  // namespace tyrka
