#pragma once
// Control of the stand-in sherpa-onnx library from a test: its own functions, reached through a handle
// of the same file (dlopen gives the handle the shim already holds, so both see one state).

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

namespace tyrka::test {

struct FalesnaSherpa {
  void* h = nullptr;
  explicit FalesnaSherpa(const std::string& slozka) {
    h = dlopen((slozka + "/libsherpa-onnx-c-api.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(h, nullptr) << dlerror();
    vynuluj();
  }
  template <class F>
  F fn(const char* nazev) const {
    return reinterpret_cast<F>(dlsym(h, nazev));
  }
  void vynuluj() const { fn<void (*)()>("falesna_vynuluj")(); }
  // text null = a result without text
  void nastav(const char* text, bool odmitnout = false, bool bezProudu = false, bool bezVysledku = false) const {
    fn<void (*)(const char*, int, int, int)>("falesna_nastav")(text, odmitnout, bezProudu, bezVysledku);
  }
  void pridejToken(const char* t, float cas) const { fn<void (*)(const char*, float)>("falesna_pridej_token")(t, cas); }
  // The tokens come without their timing list.
  void bezCasu(bool bez) const { fn<void (*)(int)>("falesna_bez_casu")(bez); }
  // Calls so far, each followed by ';'.
  std::string zaznam() const { return fn<const char* (*)()>("falesna_zaznam")(); }
  std::string konfigurace() const { return fn<const char* (*)()>("falesna_konfigurace")(); }
  int prijatoVzorku() const { return fn<int (*)()>("falesna_prijato_vzorku")(); }
  int frekvence() const { return fn<int (*)()>("falesna_frekvence")(); }
};

}  // namespace tyrka::test
