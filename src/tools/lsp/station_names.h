// The names of the stations where they stand in a scenario's two scripts:
// the name field of each station line of the train script, and the groups
// of the line script's signboards that carry one, such as "(VALENZA)" in
// "(Galleria)(VALENZA)". The compiler stores both texts as they stand and
// never compares them, so a name is the same only when its bytes are: the
// letter case and every inner blank count; the blanks that pad a group
// inside its parentheses do not. Rename, references, highlights and
// workspace symbols all stand on this.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/lsp/analysis.h"
#include "tools/lsp/protocol.h"
#include "tools/scenario/script_tree.h"

namespace ferrovello {

// Where one script of a pair stands for the editor: its uri, and its text
// to turn the check's offsets into positions (the open document's, or the
// bytes as read for a partner that is only on the disk).
class LuogoScript {
 public:
  LuogoScript() = default;
  LuogoScript(std::string uri, const TestoAperto* aperto, const std::string& letto);

  const std::string& uri() const { return uri_; }
  Posizione posizione(size_t offset) const;
  IntervalloTesto intervallo(size_t da, size_t a) const { return {posizione(da), posizione(a)}; }

 private:
  std::string uri_;
  const TestoAperto* aperto_ = nullptr;
  TestoAperto letto_;
};

// One text of a script found by the tree: a station's name, or a group of a
// signboard (bytes [da, a) of the script as read, Windows-1252).
struct NomeScritto {
  int file = 0;  // 0 line script, 1 train script
  uint32_t da = 0;
  uint32_t a = 0;
  bool stazione = false;     // a station line's name; otherwise a signboard's group
  uint32_t testo_da = 0;     // the whole field that holds it: a signboard's text
  uint32_t testo_a = 0;
  int32_t posizione = 0;     // the line's position, in metres
  std::string nome;          // Windows-1252
};

// The two scripts of an analysis read as the compiler reads them; a script
// that was not given is left empty.
struct AlberiCoppia {
  AlberoScript albero[2];
  bool presente[2] = {};
};
AlberiCoppia alberi_di(const Analisi& a);

// Every station name of the train script and every signboard group of the
// line script, line script first, each in file order.
std::vector<NomeScritto> testi_con_nome(const AlberiCoppia& alberi);

// The occurrences of the station name under the cursor (`file`, at
// `cursore`, in the positions of `luoghi[file]`): the station lines that
// carry it and the signboard groups that hold it. Empty where the cursor is
// on no station's name, or on a group that names no station. `sotto` gets
// the index of the one under the cursor.
std::vector<NomeScritto> stesso_nome(const std::vector<NomeScritto>& testi, int file, const Posizione& cursore,
                                     const LuogoScript luoghi[2], size_t* sotto = nullptr);

// What the features of names need of a pair: its trees, the texts that
// carry names, and where each script stands.
struct NomiCoppia {
  AlberiCoppia alberi;
  std::vector<NomeScritto> testi;
  LuogoScript luoghi[2];
};

// A Location of the protocol for text [da, a) of script `file`; null when
// the script has no uri.
Json luogo_json(const NomiCoppia& c, int file, uint32_t da, uint32_t a);

}  // namespace ferrovello
