// The layout of a script's keyword lines, on the syntax tree: a keyword at
// the start of its line, each field after a comma and at least two blanks,
// and the lines of one keyword in a row aligned as a table (numbers to the
// right of their column, texts to the left). Only the blanks around commas
// and at the two ends of a keyword line move: the compiler drops those
// (every item is read from its first non-blank byte, and a text without its
// trailing blanks), so the compiled files are the same byte for byte. Every
// other line is left as it stands: blank lines, comments, section headers,
// separators, the preamble, lines the compiler reads with a fault or not as
// one keyword with all its fields, and lines whose items stand apart by
// blanks alone. Line ends are never touched.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ferrovello {

// A line whose text changes: its index (from 0) and its new text, without
// its line end.
struct RigaFormattata {
  uint32_t riga = 0;
  std::string testo;
};

// The lines of `bytes` (the line script, or with `treno` the train script)
// that the layout changes, in order. Widths count bytes, or characters
// with `utf8`. Only lines from `prima` to `ultima` (inclusive) are given;
// each is aligned with its whole run, in the range or not.
std::vector<RigaFormattata> righe_da_formattare(const std::string& bytes, bool treno, bool utf8 = false,
                                                uint32_t prima = 0, uint32_t ultima = UINT32_MAX);

// One keyword line as the layout sees it: its keyword, its fields, and
// which of them are numbers (set to the right of their column).
struct CampiDiRiga {
  std::string_view parola;
  std::vector<std::string_view> campi;
  std::vector<bool> numeri;
};

// A run of lines of one keyword laid out as one table, each line without
// its end: what the layout writes for such a run.
std::vector<std::string> impagina_tabella(std::span<const CampiDiRiga> righe, bool utf8 = false);
// The same appended to `testo`, each line followed by `fine`.
void impagina_tabella_in(std::span<const CampiDiRiga> righe, std::string& testo, std::string_view fine,
                         bool utf8 = false);

// The script with those lines changed.
std::string formatta_script(const std::string& bytes, bool treno, bool utf8 = false, uint32_t prima = 0,
                            uint32_t ultima = UINT32_MAX);

// Whether the bytes read as a script at all: an item holding "[generale]"
// where the compiler looks for one.
bool sembra_script(const std::string& bytes, bool treno);

// Which script the bytes are, where a file's name does not tell: the
// reading that finds more keyword lines (the line script on a tie).
bool sembra_treno(const std::string& bytes);

}  // namespace ferrovello
