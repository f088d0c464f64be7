// The scripts the repository keeps, as pairs: the embedded scenario, and
// the compile fuzz target's seeds and kept inputs (a line script, a line
// "~~~~", a train script; without that line all of it is the line script).
#pragma once

#include <string>
#include <vector>

namespace ferrovello::test {

struct CoppiaScript {
  std::string nome;
  std::string linea;
  std::string treno;
};

CoppiaScript coppia_incorporata();
std::vector<CoppiaScript> coppie_del_fuzz();

}  // namespace ferrovello::test
