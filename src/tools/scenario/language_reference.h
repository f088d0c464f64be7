// The scripts' language as the authors read it, made from its one table:
// a keyword found the way the compiler finds it, a field's range and unit in
// words, the field reference of the docs and the fuzzers' dictionary.
#pragma once

#include <string>

#include "compiler/script_language.h"

namespace ferrovello {

// The first keyword whose test takes `item` (Windows-1252) in the body of a
// script or in the general section, in the compiler's order; null for none.
const ParolaScript* parola_di(const std::string& item, bool script_treno);

// Whether keyword `p` is offered in a script of the kind: the line script
// takes the general section's and its body's, the train script its own.
bool parola_del_script(const ParolaScript& p, bool script_treno);

// Whether a script that has no name of its kind reads as a line script: its
// text holds the word of the route's length, which only a line script has.
bool sembra_linea(const std::string& testo);

// What an author should write in the field: "da 0 a 9", "un testo senza
// virgole", "un intero a 32 bit" where the table documents no range.
std::string ammesso(const CampoScript& c);

// The known values of a field, "0 (…), 1 (…)"; empty for none.
std::string valori_noti(const CampoScript& c);

// The field reference of the docs: Markdown tables, one per stretch.
std::string riferimento_campi();

// The dictionary of the compile fuzzer: keywords, matching words, headers,
// separators and the edges of the fields' ranges.
std::string dizionario_script();

// The editor's grammar of one kind of script (TextMate, as JSON): its
// sections, its keywords found as the compiler finds them, numbers, names
// and texts, separators, and the lines the compiler reads as nothing.
std::string grammatica_script(bool script_treno);

}  // namespace ferrovello
