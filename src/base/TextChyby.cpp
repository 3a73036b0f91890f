/*
 * Rethrows the stored exception so that the handlers can tell its type.
 */
#include "base/TextChyby.h"

namespace tyrka {

std::string textChyby(const std::exception_ptr& chyba, std::string_view neznama) {
  // Rethrowing null would be undefined behaviour.
  if (!chyba) return std::string(neznama);
  try {
    std::rethrow_exception(chyba);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return std::string(neznama);
  }
}

}  // namespace tyrka
