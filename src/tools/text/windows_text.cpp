/*
 * Checks author text for UTF-8 and converts it to Windows-1252 with CR LF line ends. punto_utf8
 * decodes one sequence and is the one test of validity behind both e_utf8 and testo_windows;
 * righe_windows only rewrites line ends and leaves every other byte alone.
 */
#include "tools/text/windows_text.h"

#include <cstdint>
#include <cstdio>

#include "tools/text/cp1252.h"

namespace ferrovello {

namespace {

// The code point of the UTF-8 sequence at `i` and its length; 0 as length
// when the bytes there are not UTF-8 (cut short, overlong, a surrogate).
uint32_t punto_utf8(const std::string& s, size_t i, size_t& n) {
  // Callers keep i below s.size().
  const auto b = static_cast<unsigned char>(s[i]);
  uint32_t cp = 0;
  uint32_t minimo = 0;
  if (b < 0x80) {
    n = 1;
    return b;
  }
  // The lead byte gives the length and its payload bits; minimo is the smallest code point needing
  // that length, so C0 80 (a two-byte 0) is rejected as overlong. Continuation bytes and F8 to FF
  // as a lead fall to the last branch.
  if ((b & 0xE0) == 0xC0) {
    n = 2, cp = b & 0x1Fu, minimo = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    n = 3, cp = b & 0x0Fu, minimo = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    n = 4, cp = b & 0x07u, minimo = 0x10000;
  } else {
    n = 0;
    return 0;
  }
  if (i + n > s.size()) {
    n = 0;
    return 0;
  }
  for (size_t k = 1; k < n; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) {
      n = 0;
      return 0;
    }
    cp = (cp << 6) | (c & 0x3Fu);
  }
  // cp is still returned with n set to 0; callers look at n first.
  if (cp < minimo || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) n = 0;
  return cp;
}

}  // namespace

bool e_utf8(const std::string& testo) {
  for (size_t i = 0, n = 0; i < testo.size(); i += n) {
    // A script is mostly ASCII: a byte below 0x80 is a character alone.
    if (static_cast<unsigned char>(testo[i]) < 0x80) {
      n = 1;
      continue;
    }
    punto_utf8(testo, i, n);
    if (n == 0) return false;
  }
  return true;
}

bool testo_windows(const std::string& utf8, std::string& out, std::string& perche) {
  out.clear();
  // The byte-order mark is dropped only at the very start.
  size_t i = utf8.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  size_t riga = 1;
  size_t colonna = 1;
  bool riga_aperta = false;
  auto dove = [&] { return std::to_string(riga) + ":" + std::to_string(colonna) + ": "; };
  while (i < utf8.size()) {
    const char c = utf8[i];
    if (c == '\r' || c == '\n') {
      // CR LF is one line end and is not doubled; a lone CR or LF also becomes CR LF.
      i += (c == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') ? 2 : 1;
      out += "\r\n";
      ++riga;
      colonna = 1;
      riga_aperta = false;
      continue;
    }
    size_t n = 0;
    const uint32_t cp = punto_utf8(utf8, i, n);
    if (n == 0) {
      perche = dove() + "il testo non è UTF-8 valido (byte " + std::to_string(static_cast<unsigned char>(c)) + ")";
      return false;
    }
    std::string byte;
    // Only a character that maps to exactly one Windows-1252 byte is accepted.
    if (!cp1252_da_utf8(utf8.substr(i, n), byte) || byte.size() != 1) {
      char codice[16];
      // At least four hex digits: 0x1F600 shows as U+1F600.
      std::snprintf(codice, sizeof codice, "U+%04X", static_cast<unsigned>(cp));
      perche = dove() + "il carattere '" + utf8.substr(i, n) + "' (" + codice + ") non ha posto in Windows-1252";
      return false;
    }
    out += byte;
    i += n;
    // Columns count characters: a two-byte "è" moves the column by one.
    ++colonna;
    riga_aperta = true;
  }
  // Only a last line with content gets a line end; empty text stays empty.
  if (riga_aperta) out += "\r\n";
  return true;
}

std::string righe_windows(const std::string& testo) {
  std::string out;
  // Room for about one added CR in every 32 bytes, plus a final CR LF.
  out.reserve(testo.size() + testo.size() / 32 + 2);
  for (size_t i = 0; i < testo.size(); ++i) {
    const char c = testo[i];
    if (c != '\r' && c != '\n') {
      out += c;
      continue;
    }
    if (c == '\r' && i + 1 < testo.size() && testo[i + 1] == '\n') ++i;
    out += "\r\n";
  }
  // A text already ending in a line end gets no second one.
  if (!out.empty() && out.back() != '\n') out += "\r\n";
  return out;
}

}  // namespace ferrovello
