#pragma once

namespace velmarin {

// Waits without doing anything.
class Pause {
public:
    virtual ~Pause() = default;
    virtual void pause(int milliseconds) = 0;
};

} // namespace velmarin
