// A text file that lists files, one name a line, as the multi-file AVI
// source reads it.
#pragma once

#include <functional>
#include <string>

// Hands each name of the list on as it is read; blank lines are passed
// over and a carriage return before the line feed is dropped. A line that
// cannot name a file (longer than MAX_PATH - 1 bytes, or holding a control
// character) ends the reading there, so a file of another kind costs no
// more than that line. False when the file cannot be opened.
bool ReadListFile(const std::string& fileName, const std::function<void(const std::string& name)>& visit);
