#pragma once

#include "platform/Folders.h"

namespace velmarin {

// $XDG_DATA_HOME, default ~/.local/share, created when missing.
class PosixFolders : public Folders {
public:
    std::string commonAppData() const override;
};

} // namespace velmarin
