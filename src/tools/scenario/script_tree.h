// One reading of a script kept whole: every item the compiler's reader
// meets, with its place and what it was taken for, the keyword lines with
// their fields and values, the read faults and every line with its kind.
// Blank lines, comments and section headers are kept, so that printing the
// lines gives the script back byte for byte. The reading is the compiler's:
// the same item reader, the same separators, the same keyword tests in the
// same order; where a field cannot be read it goes on after the line, as
// the authors' check reports it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/reading_record.h"
#include "compiler/script_language.h"

namespace ferrovello {

// Places and indices are 32-bit: a script is read whole into memory, and
// the scripts read are far below 4 GiB. kNessuno: no index.
inline constexpr uint32_t kNessuno = UINT32_MAX;

// What ended an item: a comma, a line end, the end of the file, or (a
// number only) the blanks after it, before the next item on the same line.
enum class FineVoce : uint8_t { virgola, riga, file, spazio };

// What the reader took an item for.
enum class RuoloVoce : uint8_t {
  preambolo,   // before "[generale]", skipped
  generale,    // the "[generale]" item
  separatore,  // holds "-": skipped before any keyword test
  parola,      // put to the keyword tests (it may match none)
  ultima,      // brought the reader to the end of the file: never acted on
};

// An item the reader met where a keyword may stand. The fields of keyword
// lines are items too; they are kept with their lines (CampoAlbero).
struct VoceAlbero {
  uint32_t da = 0;  // its text: from its first non-blank byte, trailing blanks left out
  uint32_t a = 0;
  FineVoce fine = FineVoce::file;
  RuoloVoce ruolo = RuoloVoce::preambolo;
  Sezione sezione = Sezione::generale;
  bool fine_sezione = false;  // the item that closes the general section
  uint32_t parole = 0;        // the keyword tests that take it, one bit per ParolaId
  uint32_t prima_istruzione = 0;  // the keyword lines it opens, in the order of the tests
  uint32_t istruzioni = 0;
};

// A field read: its item and its value.
struct CampoAlbero {
  uint32_t da = 0;  // as an item: a number's sign and digits, a text without its blanks
  uint32_t a = 0;
  int32_t valore = 0;  // a number field's value (a text field: 0)
  FineVoce fine = FineVoce::file;
  bool a_capo = false;  // a line end stands between it and the item before it
};

// One keyword taking one item: its fields read in turn. An item matching
// two keywords opens two of them.
struct IstruzioneAlbero {
  ParolaId id = ParolaId::lunghezza;
  uint32_t voce = 0;  // the keyword item
  uint32_t primo_campo = 0;
  uint32_t campi = 0;  // fields read
  uint32_t guasto = kNessuno;  // the read fault that stopped it
};

enum class TipoGuasto : uint8_t {
  fine_file,    // the file ends where a field is due
  non_numero,   // not an integer
  fuori_campo,  // does not fit its width
  testo_lungo,  // a text longer than the item file holds
};

struct GuastoAlbero {
  uint32_t istruzione = kNessuno;  // none: a separator of the general section
  uint32_t campo = 0;              // the field, from 0
  uint32_t offset = 0;             // where the item reader stood: the item it failed on
  uint32_t riprende = 0;           // where the reading goes on
  TipoGuasto tipo = TipoGuasto::fine_file;
  bool corta = false;  // the line ended before the field (or the file did)
};

enum class TipoRiga : uint8_t {
  vuota,         // nothing but blanks
  intestazione,  // a section header
  parola,        // opens a keyword line
  seguito,       // fields of a keyword line begun on an earlier line
  separatore,
  sconosciuta,   // an item that no keyword test takes
  preambolo,     // before "[generale]": a comment
  ultima,        // the last item, never acted on
  saltata,       // not read: after a read fault, or past where the reading ended
};

struct RigaAlbero {
  uint32_t da = 0;
  uint32_t a = 0;        // before its line end
  uint8_t a_capo = 0;    // bytes of its line end: 0 (end of file), 1 or 2
  TipoRiga tipo = TipoRiga::saltata;
};

struct AlberoScript {
  std::string bytes;  // Windows-1252, as read
  bool treno = false;
  bool con_linea = false;
  uint32_t generale = kNessuno;       // the "[generale]" item
  uint32_t fine_generale = kNessuno;  // the item that closes the general section of the line script
  bool generale_interrotta = false;   // a separator run of the general section failed: nothing after it is read
  std::vector<VoceAlbero> voci;       // in reading order
  std::vector<IstruzioneAlbero> istruzioni;
  std::vector<CampoAlbero> campi;
  std::vector<GuastoAlbero> guasti;

  std::string_view testo(uint32_t da, uint32_t a) const { return std::string_view(bytes).substr(da, a - da); }
  std::string_view testo(const VoceAlbero& v) const { return testo(v.da, v.a); }
  std::string_view testo(const CampoAlbero& c) const { return testo(c.da, c.a); }
};

// Reads a script (the line script, or with `treno` the train script).
// `con_linea` as the compiler's write_line_file: without it no curve is
// taken.
AlberoScript leggi_albero(std::string bytes, bool treno, bool con_linea);

// Every line of the script with its kind: that of the first item read on
// it. Made on demand: a reading that walks the items needs none.
std::vector<RigaAlbero> righe_albero(const AlberoScript& t);

// The script printed back from its lines.
std::string stampa_albero(const AlberoScript& t);

// The tree's reading against the compiler's record of the same script: the
// keywords the compiler acted on, with their fields, must be the first ones
// of the tree, and with `intera` (a compilation that read the script to its
// end) all of them. Empty when they agree, else the first difference.
std::string confronta_lettura(const AlberoScript& t, const std::vector<ParolaLetta>& parole,
                              const std::vector<CampoLetto>& campi, bool intera);

}  // namespace ferrovello
