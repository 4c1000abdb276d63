#pragma once

#include "update/UpdateContext.h"

namespace velmarin {

// Starts the toolkit's game client: install path + separator + ClientExeName + ".exe", with
// AppDataFolder as its parameter text and the install path as its working folder. Does not
// wait for it; true when the shell took it.
bool StartGameClient(UpdateContext& ctx);

} // namespace velmarin
