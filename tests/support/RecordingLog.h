#pragma once

#include "codec/NumberedError.h"
#include "platform/LogSink.h"

#include <string>
#include <vector>

namespace velmarin::test {

class RecordingLog : public LogSink {
public:
    std::vector<std::string> lines;
    // When set, every line fails as on a full disk.
    bool full = false;
    void WriteLog(const std::string& message) override {
        if (full)
            throw NumberedError::runtime(err::PathFileAccessError, "WriteLog");
        lines.push_back(message);
    }
};

} // namespace velmarin::test
