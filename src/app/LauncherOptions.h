#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace velmarin {

// The launcher's command line, the same on every system.
struct LauncherOptions {
    bool unattended = false;
    bool rollback = false;
    bool repair = false;
};

extern const char* const kLauncherUsage;

// "Velmarin Launcher <major>.<minor>.<patch>"
std::string launcherVersionText();

// Reads the options after the program's name into `options`. Returns the exit status when the
// program ends here: --help and --version print to `out` (status 0), an unknown option prints
// the usage to `errors` (status 64).
std::optional<int> readLauncherOptions(const std::vector<std::string>& arguments,
                                       LauncherOptions& options, std::ostream& out,
                                       std::ostream& errors);

} // namespace velmarin
