// What the compiler read, recorded for tests that compare other readings of
// the scripts with its own: every keyword it acted on and every field it
// took, in reading order. Off (a null pointer in Form1) in every run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "compiler/script_language.h"

namespace ferrovello {

struct CampoLetto {
  size_t offset = 0;  // where its item begins
  int32_t valore = 0;
  std::string testo;  // a text field's text
};

struct ParolaLetta {
  ParolaId id = ParolaId::lunghezza;
  size_t offset = 0;  // where the keyword item begins
  size_t primo_campo = 0;
};

struct RegistroLettura {
  std::vector<ParolaLetta> parole[2];  // the line script, the train script
  std::vector<CampoLetto> campi[2];
  bool in_parola = false;  // a keyword's step is reading its fields
};

}  // namespace ferrovello
