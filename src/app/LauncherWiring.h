#pragma once

#include "startup/Deployment.h"
#include "startup/frmMainHandlers.h"
#include "startup/frmMainStartup.h"
#include "startup/frmMainView.h"

#include <string>

namespace velmarin {

// Where the layers meet frmMain: the steps its start-up calls and the logic behind its events,
// the same for the window and for unattended mode. The update engine fills in what is still
// a stand-in here.

// The patch-notes page of a deployment.
std::string patchNotesAddress(const Deployment& deployment);

frmMainHooks startupHooks(frmMainView& view, const Deployment& deployment);
frmMainHandlers windowHandlers(frmMainStartup& startup, frmMainView& view);

} // namespace velmarin
