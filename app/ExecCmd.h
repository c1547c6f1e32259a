// The command executor: performs one numbered command on the main thread.
#pragma once

#include <cstdint>

// False for a number without an action.
bool ExecCommand(std::int32_t id);
