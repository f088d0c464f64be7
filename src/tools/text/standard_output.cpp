/*
 * Writes the tool's output to standard output or to named files through the platform, and turns
 * any lost output into a final status of 1. The first failure in stampa sets a flag for the whole
 * file. From then on stampa prints nothing, and stato_finale and scrivi_uscita both read the flag,
 * so stato_finale belongs after the last print.
 */
#include "tools/text/standard_output.h"

#include <cstdarg>
#include <cstdio>

namespace ferrovello {

namespace {

bool uscita_fallita = false;

}  // namespace

void stampa(Platform& base, std::string_view testo) {
  if (uscita_fallita) return;
  bool chiusa = false;
  std::string perche;
  if (base.write_output(testo, chiusa, perche)) return;
  uscita_fallita = true;
  // A reader that closed the pipe gets no message; the flag alone turns the final status into 1.
  if (!chiusa) base.show_message("Impossibile scrivere sullo standard output: " + perche);
}

void scrivi(std::string& out, const char* formato, ...) {
  va_list ap;
  va_start(ap, formato);
  va_list copia;
  // The first vsnprintf uses up its argument list, so the measuring pass gets a copy and the
  // writing pass keeps ap.
  va_copy(copia, ap);
  // With no buffer this only measures: "%d items" with 12 gives 8, so 9 bytes are made room for,
  // the terminator is written and then cut away; an empty result or an encoding error appends
  // nothing.
  const int n = std::vsnprintf(nullptr, 0, formato, copia);
  va_end(copia);
  if (n > 0) {
    const size_t prima = out.size();
    out.resize(prima + static_cast<size_t>(n) + 1);
    std::vsnprintf(out.data() + prima, static_cast<size_t>(n) + 1, formato, ap);
    out.resize(prima + static_cast<size_t>(n));
  }
  va_end(ap);
}

// Some messages still go through the C library's standard error.
int stato_finale(const Platform& base, int stato) {
  // Flushing here brings out writes to standard error that the C library still held, so their
  // failure counts too.
  const bool errore_perso = std::fflush(stderr) != 0 || std::ferror(stderr) != 0;
  return uscita_fallita || base.message_lost() || errore_perso ? 1 : stato;
}

bool scrivi_uscita(Platform& base, const std::string& nome, std::string_view bytes) {
  if (nome == "-") {
    stampa(base, bytes);
    // False also when an earlier print had already failed.
    return !uscita_fallita;
  }
  std::string perche;
  if (!base.write_named_output(nome, bytes, false, perche)) {
    base.show_message("Impossibile scrivere il file \"" + nome + "\": " + perche);
    return false;
  }
  stampa(base, nome + "\n");
  return true;
}

bool scrivi_nella_cartella(Platform& base, const std::string& nome, std::string_view bytes) {
  std::string perche;
  if (!base.replace_file(nome, bytes, perche)) {
    base.show_message("Impossibile scrivere il file \"" + nome + "\": " + perche);
    return false;
  }
  stampa(base, nome + "\n");
  return true;
}

}  // namespace ferrovello
