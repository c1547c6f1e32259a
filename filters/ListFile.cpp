#include "ListFile.h"

#include <fstream>

namespace {

constexpr std::size_t MaxName = 259;

// Hands the line on; false when it cannot be a name.
bool Deliver(std::string& line, const std::function<void(const std::string&)>& visit) {
  if (!line.empty() && line.back() == '\r')
    line.pop_back();
  if (line.size() > MaxName)
    return false;
  for (const char c : line) {
    if (static_cast<unsigned char>(c) < 32)
      return false;
  }
  if (!line.empty())
    visit(line);
  line.clear();
  return true;
}

} // namespace

bool ReadListFile(const std::string& fileName, const std::function<void(const std::string& name)>& visit) {
  std::ifstream list(fileName, std::ios::binary);
  if (!list)
    return false;
  std::string line;
  for (int c; (c = list.get()) != std::char_traits<char>::eof();) {
    if (c == '\n') {
      if (!Deliver(line, visit))
        return true;
    } else if (line.size() > MaxName) {  // room for the name and a carriage return
      return true;
    } else {
      line += static_cast<char>(c);
    }
  }
  Deliver(line, visit);
  return true;
}
