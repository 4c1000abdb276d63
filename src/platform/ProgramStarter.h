#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmarin {

// A program this process started and watches; letting go of it leaves it running.
class WatchedProgram {
public:
    virtual ~WatchedProgram() = default;
    // Nothing while it runs; once it has ended, how ("exit status 1", "signal 11").
    virtual std::optional<std::string> ended() = 0;
    // Ends it (and what it started) at once and waits until it has ended.
    virtual void end() = 0;
};

// Starts a program that the caller watches: with one parameter text (none when empty), in
// a working folder, in a session of its own, with `environment` added to this process's own.
class ProgramStarter {
public:
    using Environment = std::vector<std::pair<std::string, std::string>>;
    virtual ~ProgramStarter() = default;
    // Null when the program could not be started.
    virtual std::unique_ptr<WatchedProgram> start(const std::string& file,
                                                  const std::string& parameters,
                                                  const std::string& workingFolder,
                                                  const Environment& environment) = 0;
};

} // namespace velmarin
