/*
 * Parses the launcher's options in order into LauncherOptions flags; --help and --version print
 * and end with status 0, while an unknown option prints the usage to the error stream and ends
 * with the usage status.
 */
#include "LauncherOptions.h"

#include "platform/ProgramExit.h"

namespace velmarin {

const char* const kLauncherUsage =
    "Usage: Velmarin.exe [--unattended] [--rollback | --repair] | --help | --version\n"
    "Keeps the Velmarin toolkit up to date, then starts its game client.\n"
    "\n"
    "  --unattended  run the start-up and the update check without a window\n"
    "  --rollback    put back what the last update changed, then end\n"
    "  --repair      fetch again every file that differs from the signed release\n"
    "  --help        show this text\n"
    "  --version     show the launcher's version\n";

std::string launcherVersionText() {
    return "Velmarin Launcher " + std::to_string(VELMARIN_VERSION_MAJOR) + "." +
           std::to_string(VELMARIN_VERSION_MINOR) + "." + std::to_string(VELMARIN_VERSION_PATCH);
}

std::optional<int> readLauncherOptions(const std::vector<std::string>& arguments,
                                       LauncherOptions& options, std::ostream& out,
                                       std::ostream& errors) {
    // The first option that ends the program wins: with "--rollback --help" rollback is set, then
    // help prints and returns 0, and an unknown option placed before --help returns the usage
    // status first.
    for (const std::string& option : arguments) {
        if (option == "--help") {
            out << kLauncherUsage << std::flush;
            return 0;
        }
        if (option == "--version") {
            out << launcherVersionText() << "\n" << std::flush;
            return 0;
        }
        if (option == "--rollback")
            options.rollback = true;
        else if (option == "--repair")
            options.repair = true;
        else if (option == "--unattended")
            options.unattended = true;
        else {
            errors << "Velmarin.exe: unknown option '" << option << "'\n"
                   << kLauncherUsage << std::flush;
            return exit_status::Usage;
        }
    }
    // No ending option was met, so the caller goes on with the flags read; a repeated flag stays
    // set.
    return std::nullopt;
}

} // namespace velmarin
