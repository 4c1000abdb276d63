#pragma once

#include <string>

namespace velmarin {

// Well-known folders of the platform.
class Folders {
public:
    virtual ~Folders() = default;
    // The application-data folder shared by the launcher's runs; "" when it cannot be found.
    virtual std::string commonAppData() const = 0;
};

} // namespace velmarin
