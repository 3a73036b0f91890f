#pragma once
// Strict reading of the service's JSON replies into records, the same rule for every record: a required
// member that is missing, null or of another type makes the whole reply unreadable; an optional member that
// is missing or null is absent, and one of another type makes the reply unreadable too. Members not asked
// for are ignored. A number is never a Boolean (nor a Boolean a number), and a whole number must be one:
// 12 and 12.0 are whole, 12.5 is not, nor is anything outside 64 bits.
//
//   struct Polozka { std::string id; std::optional<bool> osobni; };
//   std::optional<Polozka> p = PrisnyJson::precti(telo, [](const PrisnyJson& j) {
//     return Polozka{j.text("id"), j.logickaNepovinna("osobni")};
//   });
//
// A record reader is a function of a PrisnyJson returning the record; it may throw NecitelnyJson (every
// accessor here does on a mismatch) and nothing else is caught. Plain values; any thread.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace tyrka {

// Why a reply cannot be read: where (a path such as "organizace[2].plan") and what was wrong. The text is
// for logs; it quotes no values of the reply.
class NecitelnyJson final : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class PrisnyJson final {
 public:
  // A view of `hodnota`, which must outlive it; `cesta` names it in error texts.
  explicit PrisnyJson(const nlohmann::json& hodnota, std::string cesta = "$");

  // Parses `telo` and reads it with `ctenar`; nothing when the body is not JSON or the reader finds it
  // unreadable.
  template <class F>
  static auto precti(std::string_view telo, F&& ctenar) -> std::optional<std::invoke_result_t<F, const PrisnyJson&>> {
    try {
      return prectiNebo(telo, std::forward<F>(ctenar));
    } catch (const NecitelnyJson&) {
      return std::nullopt;
    }
  }

  // The same, throwing NecitelnyJson with the reason (for a log line or a self-test report).
  template <class F>
  static auto prectiNebo(std::string_view telo, F&& ctenar) -> std::invoke_result_t<F, const PrisnyJson&> {
    const nlohmann::json hodnota = rozeber(telo);
    return ctenar(PrisnyJson(hodnota));
  }

  // Parses a body; throws NecitelnyJson when it is not one JSON value (also for text that is not UTF-8).
  static nlohmann::json rozeber(std::string_view telo);

  // ---- this value as a type (another type, null included, throws) ----
  std::string text() const;
  bool logicka() const;
  std::int64_t cele() const;
  double cislo() const;
  // An array, each element read by `prvek` (a function of a PrisnyJson), in order.
  template <class F>
  auto seznam(F&& prvek) const -> std::vector<std::invoke_result_t<F, const PrisnyJson&>> {
    overSeznam();
    std::vector<std::invoke_result_t<F, const PrisnyJson&>> vysledek;
    vysledek.reserve(hodnota_->size());
    std::size_t i = 0;
    for (const auto& h : *hodnota_) vysledek.push_back(prvek(PrisnyJson(h, cesta_ + "[" + std::to_string(i++) + "]")));
    return vysledek;
  }
  bool jeObjekt() const { return hodnota_->is_object(); }
  const nlohmann::json& hodnota() const { return *hodnota_; }
  const std::string& cesta() const { return cesta_; }

  // ---- members of an object (this value must be an object, else throws) ----
  // Required: missing or null throws.
  PrisnyJson clen(std::string_view klic) const;
  // Optional: missing or null gives nothing.
  std::optional<PrisnyJson> clenNepovinny(std::string_view klic) const;

  std::string text(std::string_view klic) const { return clen(klic).text(); }
  bool logicka(std::string_view klic) const { return clen(klic).logicka(); }
  std::int64_t cele(std::string_view klic) const { return clen(klic).cele(); }
  double cislo(std::string_view klic) const { return clen(klic).cislo(); }
  template <class F>
  auto seznam(std::string_view klic, F&& prvek) const {
    return clen(klic).seznam(std::forward<F>(prvek));
  }

  std::optional<std::string> textNepovinny(std::string_view klic) const;
  std::optional<bool> logickaNepovinna(std::string_view klic) const;
  std::optional<std::int64_t> celeNepovinne(std::string_view klic) const;
  std::optional<double> cisloNepovinne(std::string_view klic) const;
  template <class F>
  auto seznamNepovinny(std::string_view klic, F&& prvek) const
      -> std::optional<std::vector<std::invoke_result_t<F, const PrisnyJson&>>> {
    const auto c = clenNepovinny(klic);
    if (!c) return std::nullopt;
    return c->seznam(std::forward<F>(prvek));
  }

  // Throws NecitelnyJson naming this value's path and `co`.
  [[noreturn]] void chyba(std::string_view co) const;

 private:
  void overSeznam() const;
  void overObjekt() const;

  const nlohmann::json* hodnota_;
  std::string cesta_;
};

}  // namespace tyrka
