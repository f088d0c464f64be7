/*
 * Reads an open document's UTF-8 text as a script and maps the reader's places back to protocol
 * positions. albero_del_testo makes the text one byte per character for the tree reader.
 * carattere_di finds a position's character count by binary search over byte_del_carattere.
 * Cammino walks the text once, forward, for places asked in order, counting a four-byte character
 * as two units, as UTF-16 does.
 */
#include "tools/lsp/document_tree.h"

#include <algorithm>

#include "tools/text/cp1252.h"

namespace ferrovello {

namespace {

// The length comes from the lead byte. Below 0xC0 (ASCII or a stray continuation byte) it is 1;
// 0xC0 to 0xDF give 2, 0xE0 to 0xEF give 3, and anything higher 4. For example, 0xE2 gives 3.
size_t lunghezza_utf8(unsigned char b) { return b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4; }

}  // namespace

AlberoScript albero_del_testo(const TestoAperto& testo, bool treno) {
  const std::string& u = testo.utf8();
  std::string bytes;
  bytes.reserve(u.size());
  std::string uno;
  for (size_t i = 0; i < u.size();) {
    const auto b = static_cast<unsigned char>(u[i]);
    if (b < 0x80) {
      bytes.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    // A sequence cut short by the end of the text is clamped, so the loop never reads past it.
    const size_t n = std::min(lunghezza_utf8(b), u.size() - i);
    // Each sequence becomes exactly one byte, so counts in bytes equals counts in characters. For
    // example, "é" (C3 A9) becomes the single byte E9.
    bytes.push_back(cp1252_da_utf8(u.substr(i, n), uno) && uno.size() == 1 ? uno[0] : '?');
    i += n;
  }
  return leggi_albero(std::move(bytes), treno, true);
}

size_t carattere_di(const TestoAperto& testo, const Posizione& p) {
  const size_t byte = testo.byte_di(p);
  // The least count whose byte is not before it: byte_del_carattere grows
  // with the count.
  size_t da = 0;
  // No text has more characters than bytes, so the byte count bounds the search.
  size_t a = testo.utf8().size();
  while (da < a) {
    const size_t m = da + (a - da) / 2;
    // This is a lower bound: a count whose byte is before the target lies strictly below the
    // answer.
    if (testo.byte_del_carattere(m) < byte) {
      da = m + 1;
    } else {
      a = m;
    }
  }
  return da;
}

// Members initialise in their order of declaration, so byte_ is set before qui_ is computed from
// it.
Cammino::Cammino(const TestoAperto& testo, size_t carattere)
    : utf8_(testo.utf8()),
      carattere_(carattere),
      byte_(testo.byte_del_carattere(carattere)),
      qui_(testo.posizione_di(byte_)) {}

Posizione Cammino::a(size_t carattere) {
  const std::string& u = utf8_;
  // The walk stops at the text's end. A count at or before the current one returns the current
  // position unchanged.
  for (; carattere_ < carattere && byte_ < u.size(); ++carattere_) {
    const auto b = static_cast<unsigned char>(u[byte_]);
    const size_t n = lunghezza_utf8(b);
    // A line ends at LF, or at a CR not followed by LF, as TestoAperto
    // counts lines.
    if (b == '\n' || (b == '\r' && (byte_ + 1 >= u.size() || u[byte_ + 1] != '\n'))) {
      // In a CRLF the CR first adds one column, then the LF moves to the next line.
      ++qui_.riga;
      qui_.carattere = 0;
    } else {
      // Four-byte sequences take two UTF-16 units; all others take one.
      qui_.carattere += n == 4 ? 2 : 1;
    }
    byte_ += n;
  }
  return qui_;
}

}  // namespace ferrovello
