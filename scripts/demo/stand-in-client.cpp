// Stands in for the game client in the demo. The launcher starts it with its data folder as
// the one argument and never looks at it again, so the client leaves a line in that folder
// for the demo to show: which version ran and what it was handed.
//
// Built by run-demo.sh in two versions: the release's and an older one for the sample install.
// On Linux the version goes into the same ELF note that our own executables carry, so the
// launcher's executable probe reads it like a PE file's version information; the Windows
// build carries a version resource instead (stand-in-client.rc).

#include <cstdio>
#include <ctime>
#include <string>

#define DEMO_STR2(x) #x
#define DEMO_STR(x) DEMO_STR2(x)

#define DEMO_VERSION DEMO_STR(CLIENT_MAJOR) "." DEMO_STR(CLIENT_MINOR) "." \
                     DEMO_STR(CLIENT_BUILD) "." DEMO_STR(CLIENT_REVISION)

#ifndef _WIN32
// clang-format off
// Owner "Velmarin", type 1, four 16-bit parts: major, minor, build, revision.
asm(".pushsection .note.velmarin.version,\"a\",@note\n"
    ".balign 4\n"
    ".long 9\n.long 8\n.long 1\n"
    ".asciz \"Velmarin\"\n.balign 4\n"
    ".short " DEMO_STR(CLIENT_MAJOR) ", " DEMO_STR(CLIENT_MINOR) ", "
              DEMO_STR(CLIENT_BUILD) ", " DEMO_STR(CLIENT_REVISION) "\n"
    ".balign 4\n.popsection\n");
// clang-format on
#endif

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "Radirudu-VE.exe: expected the launcher's data folder\n");
        return 1;
    }
#ifdef _WIN32
    // The launcher hands the folder over unquoted, so a folder with spaces arrives in pieces.
    std::string dataFolder = argv[1];
    for (int i = 2; i < argc; ++i)
        dataFolder += std::string(" ") + argv[i];
    const std::string logFile = dataFolder + "\\ClientStarted.log";
#else
    const std::string dataFolder = argv[1];
    const std::string logFile = dataFolder + "/ClientStarted.log";
#endif
    std::FILE* log = std::fopen(logFile.c_str(), "a");
    if (!log) {
        std::perror(logFile.c_str());
        return 1;
    }
    char when[32] = "";
    const std::time_t now = std::time(nullptr);
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
    std::fprintf(log, "[%s] Radirudu-VE.exe %s started with the data folder \"%s\"\n", when,
                 DEMO_VERSION, dataFolder.c_str());
    return std::fclose(log) == 0 ? 0 : 1;
}
