/*
 * Cuts a command line into tokens from left to right, using Rest as the cursor, and answers
 * queries by scanning the resulting parameters.
 */
#include "CmdParams.h"

#include "SysUtils.h"

using classlib::StartsText;
using classlib::Trim;

void TCmdParams::Parse(std::string_view commandLine) {
  Clear();
  Rest = commandLine;
  Program = NextToken();
  while (!Rest.empty()) Params.push_back(NextToken());
}

std::string TCmdParams::NextToken() {
  Rest = Trim(Rest);
  std::size_t from = 0;
  char end = ' ';
  // A quote counts only at the start of a token: name="a b" is cut into name="a and b".
  if (!Rest.empty() && Rest[0] == '"') {
    from = 1;
    end = '"';
  }
  std::string token;
  const std::size_t to = Rest.find(end, from);
  // Without a closing delimiter the token takes all that is left; clearing Rest ends the loop in
  // Parse.
  if (to == std::string::npos) {
    token = Rest.substr(from);
    Rest.clear();
  } else {
    token = Rest.substr(from, to - from);
    Rest = Trim(std::string_view(Rest).substr(to + 1));
  }
  return token;
}

std::vector<std::string> TCmdParams::Files() const {
  std::vector<std::string> files;
  // An empty parameter, from "" on the command line, counts as a file.
  for (const auto& p : Params)
    if (p.empty() || (p[0] != '/' && p[0] != '-')) files.push_back(p);
  return files;
}

std::string TCmdParams::Value(std::string_view name) const {
  std::string value;
  for (const auto& p : Params)
    if (p.size() > name.size() && p[name.size()] == '=' && StartsText(name, p))
      value = p.substr(name.size() + 1);
  return value;
}

bool TCmdParams::Has(std::string_view prefix) const {
  for (const auto& p : Params)
    if (StartsText(prefix, p)) return true;
  return false;
}
