// A command line cut into the program, file arguments, switches and
// name=value settings.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class TCmdParams {
public:
  void Clear() { Params.clear(); }
  // The first token becomes Program, every further one a parameter.
  void Parse(std::string_view commandLine);
  // Cuts the next token off Rest: a quoted run without its quotes, else the
  // text up to the next blank. Quoted and unquoted parts never join.
  std::string NextToken();

  // The parameters that begin neither with "/" nor with "-".
  std::vector<std::string> Files() const;
  // The text after name= of the last parameter of that form (name compared
  // without regard to case); "" when there is none.
  std::string Value(std::string_view name) const;
  // Any parameter begins with the prefix (case ignored): "/ADD" also
  // matches /ADDX.
  bool Has(std::string_view prefix) const;

  std::string Rest;
  std::string Program;
  std::vector<std::string> Params;
};
