/*
 * Declares the Pause used on POSIX systems, which sleeps the calling thread.
 */
#pragma once

#include "platform/Pause.h"

namespace velmarin {

class PosixPause : public Pause {
public:
    void pause(int milliseconds) override;
};

} // namespace velmarin
