// The scripts' language in one table: every keyword in the order the
// compiler tests it, the words its item must contain, and its fields with
// their widths, ranges, units and meanings. The compiler's dispatch, the
// authors' check, the language server, the field reference of the docs and
// the fuzz dictionary all read this table; a keyword is one row here.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "scripts/item_reader.h"

namespace ferrovello {

// Where a keyword is read: the general section of the line script, or the
// body of the line or of the train script.
enum class Sezione : uint8_t { generale, linea, treno };

// The keywords, in the order of the table (and of the compiler's tests).
enum class ParolaId : uint8_t {
#define PAROLA(id, ...) id,
#include "compiler/script_language.def"
};
// How many keywords: one for each row.
inline constexpr size_t kParoleScript = 0
#define PAROLA(id, ...) +1
#include "compiler/script_language.def"
    ;

// A closed range of values.
struct Intervallo {
  int64_t minimo;
  int64_t massimo;
  constexpr bool contiene(int64_t v) const { return v >= minimo && v <= massimo; }
};

inline constexpr Intervallo k32{INT32_MIN, INT32_MAX};
inline constexpr Intervallo k16{-32768, 32767};
inline constexpr Intervallo k8{0, 255};
inline constexpr Intervallo kSenzaLimite{INT64_MIN, INT64_MAX};

// A value of a field that means something of its own.
struct ValoreNoto {
  int32_t valore;
  const char* significato;
};

// One field of a keyword line, in file order.
struct CampoScript {
  const char* nome;
  Larghezza larghezza = Larghezza::bit32;  // how the item is read (a text has none)
  bool testo = false;
  // What the compiler takes without a fault, and keeps (low bits may be
  // kept of more); what an author should write, and the check warns
  // outside of where it checks the field.
  Intervallo modello = k32;
  Intervallo autore = k32;
  const char* unita = "";  // "m", "km/h", …; empty for a plain number
  const char* significato = "";
  std::span<const ValoreNoto> valori = {};  // a small set, where the field has one
  bool punto = false;  // a place on the route (not a length)
  // What a real line has: a value the author's range lets through but
  // beyond this is almost surely a digit too many or too few (120 ‰ where
  // 12 was meant). The check warns outside it; kSenzaLimite: no such limit.
  Intervallo plausibile = kSenzaLimite;
};

// A keyword as the compiler tests it: its item must contain `parola_a` and,
// where given, `parola_b`, in exact letter case or in any.
struct ParolaScript {
  ParolaId id;
  Sezione sezione;
  const char* scrittura;  // how the emitter writes it, and an author should (a curve: one side and class)
  const char* parola_a;
  const char* parola_b;  // null: one word
  bool maiuscole;         // an exact-case test
  bool solo_con_linea;    // read only when the line table is wanted
  std::span<const char* const> anche;  // other spellings written as meant
  const char* conteggio;  // the kind of line it counts as in the check's summary; null: none
  const char* significato;
  std::span<const CampoScript> campi;
};

// The item that opens the general section of both scripts.
inline constexpr const char* kSezioneGenerale = "[generale]";
// The section headers the emitter writes, which mean nothing to the reader.
std::span<const char* const> intestazioni_script();

// The whole table, in the order of the compiler's tests.
std::span<const ParolaScript> parole_script();
// The rows of one section, in the table's order.
std::span<const ParolaScript> parole_della(Sezione sezione);
const ParolaScript& parola_script(ParolaId id);

// Whether the compiler's test of keyword `p` takes `item`. `con_linea` as
// the compiler's write_line_file: without it a curve is never taken.
bool prende(const ParolaScript& p, const std::string& item, bool con_linea);

}  // namespace ferrovello
