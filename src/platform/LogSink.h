#pragma once

#include <string>

namespace velmarin {

// Where the launcher's debug log lines go: one call, one line. The start-up module's
// WriteLog is the real one; lower layers log through this so they need not know it.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void WriteLog(const std::string& message) = 0;
};

} // namespace velmarin
