// SPDX-License-Identifier: MIT
// hlpc: the help compiler. Reads the readable help source (UTF-8) and writes
// the program's help file.
//
//   hlpc SOURCE OUTPUT
//
// Errors and warnings go to standard error as "SOURCE:LINE: error: …"; on any
// error nothing is written and the exit status is 1.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "helpfile/helpfile.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: hlpc SOURCE OUTPUT\n";
    return 2;
  }
  const std::string source_name = argv[1], output_name = argv[2];
  std::ifstream in(source_name, std::ios::binary);
  if (!in) {
    std::cerr << "hlpc: cannot read " << source_name << "\n";
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();

  const helpfile::CompiledHelp result = helpfile::compile_help(text.str());
  for (const auto& d : result.diagnostics)
    std::cerr << source_name << ":" << d.line << ": " << (d.error ? "error" : "warning") << ": "
              << d.text << "\n";
  if (!result.ok()) return 1;

  // Written beside the target and renamed, so a failed write leaves no half file.
  const std::string temp = output_name + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(result.bytes.data()),
              static_cast<std::streamsize>(result.bytes.size()));
    if (!out.flush()) {
      std::cerr << "hlpc: cannot write " << temp << "\n";
      std::remove(temp.c_str());
      return 1;
    }
  }
  if (std::rename(temp.c_str(), output_name.c_str()) != 0) {
    std::cerr << "hlpc: cannot write " << output_name << "\n";
    std::remove(temp.c_str());
    return 1;
  }
  return 0;
}
