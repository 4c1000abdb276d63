#pragma once

#include <string>

namespace velmarin {

// The shell's "open": starts a program with a parameter text, or opens a document with the
// program the desktop associates with it. Does not wait for it.
class Shell {
public:
    virtual ~Shell() = default;
    // True when the program or document was handed over.
    virtual bool open(const std::string& file, const std::string& parameters,
                      const std::string& workingFolder) = 0;
};

} // namespace velmarin
