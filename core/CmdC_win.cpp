// The command table's language names.
#include "CmdC.h"

#include "CoreServices.h"
#include "SysUtils.h"

// The number is padded to three digits: command 50 looks up "Command.050", command 100
// "Command.100".
std::string TCommandCenter::GetCommandName(std::int32_t id) { return LangText(classlib::Format("Command.%.3d", id)); }

std::string TCommandCenter::GetCategoryName(int k) { return LangText(classlib::Format("Command.Category.%d", k)); }
