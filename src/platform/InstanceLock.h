#pragma once

namespace velmarin {

// The single-instance test: whether another process of this same executable already runs.
// The first call claims the instance for this process for the rest of its life.
class InstanceLock {
public:
    virtual ~InstanceLock() = default;
    virtual bool anotherInstanceRunning() = 0;
};

} // namespace velmarin
