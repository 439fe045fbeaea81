#pragma once
// The jobs the tool does without a window, for scripts: list the keyboards,
// back one up, restore one. Progress and reasons go to standard error, the
// list to standard output.

#include "app/command_line.h"
#include "link/transport.h"

namespace qvk {

// Exit status: 0 done, 1 failed (the reason is printed as one line).
int run_command_line_job(const command_line& args);
// The same on the keyboards of `bus` only.
int run_command_line_job(const command_line& args, const device_bus& bus);

} // namespace qvk
