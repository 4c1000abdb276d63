#pragma once

namespace velmarin {

// ExePatcher.exe names a file in this variable when it starts a new launcher; the launcher
// writes that file once its load sequence has finished, which tells the patcher that the
// new launcher works and the previous copy may go.
inline constexpr const char* kHealthMarkVariable = "VELMARIN_HEALTH_MARK";

// The launcher's side of that hand-shake.
class HealthMark {
public:
    virtual ~HealthMark() = default;
    // Writes the mark when this launcher was asked for one (atomically, so the patcher never
    // sees half of it) and forgets the request, so no program this launcher starts inherits
    // it. Does nothing otherwise; a mark that cannot be written is left to the patcher's
    // time-out.
    virtual void markHealthy() = 0;
};

} // namespace velmarin
