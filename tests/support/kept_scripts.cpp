/*
 * Gathers script pairs from two sources: one from the embedded scenario's in-memory files, and one
 * per kept input in the fuzz folders under the source tree, each split into a line script and a
 * train script.
 */
#include "support/kept_scripts.h"

#include <filesystem>

#include "support/folder.h"
#include "support/scenario.h"

namespace ferrovello::test {

CoppiaScript coppia_incorporata() {
  Scenario s;
  s.form.dati_linea();
  s.form.dati_treno();
  return {"incorporato", s.platform.files.at(s.line_path()), s.platform.files.at(s.train_path())};
}

std::vector<CoppiaScript> coppie_del_fuzz() {
  std::vector<CoppiaScript> out;
  const std::string separatore = "\n~~~~\n";
  for (const char* cartella : {"/fuzz/corpus/compile", "/fuzz/regressions/compile"}) {
    for (const auto& e : std::filesystem::directory_iterator(std::string(SOURCE_PATH) + cartella)) {
      const std::string in = read_bytes(e.path().string());
      const size_t at = in.find(separatore);
      // The line script keeps the newline that opens the separator (at + 1), so it still ends its
      // last line; with no separator, the whole input is the line script and the train script is
      // empty.
      out.push_back({e.path().filename().string(), at == std::string::npos ? in : in.substr(0, at + 1),
                     at == std::string::npos ? "" : in.substr(at + separatore.size())});
    }
  }
  return out;
}

}  // namespace ferrovello::test
