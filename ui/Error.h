// The error report: the product version, the error message, the log's
// report text and a description of the system in a read-only memo, with
// buttons to copy it and to halt the program. Nothing opens it yet.
#pragma once

#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"

#include <string>

class TfrError : public classlib::TForm {
public:
  TfrError();
  ~TfrError() override;

  // Fills the report and shows it modally.
  void ShowReport(const std::string& message);
  // The lines of the report below the message.
  void FillReport(const std::string& message);
  static std::string GetSystemInfo();
  void CopyClick();

  classlib::TPaintBox imSign;
  classlib::TLabel lbTitle;
  classlib::TMemo mmDescr;
  classlib::TButton sbCopy;
  classlib::TButton btHalt;
};

// The open window; nil while there is none.
inline TfrError* frError = nullptr;
