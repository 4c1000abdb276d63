// A broken release of the launcher, one version above the real one, for the self-update
// tests: FAILING_LAUNCHER says how it fails before its load sequence could finish.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

int main() {
    const char* how = std::getenv("FAILING_LAUNCHER");
    const std::string mode = how ? how : "";
    if (mode == "crash")
        std::raise(SIGSEGV);
    if (mode == "hang")
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    return 1;
}
