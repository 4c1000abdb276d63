#include "LauncherWiring.h"

namespace velmarin {

std::string patchNotesAddress(const Deployment& deployment) {
    return deployment.WebHost + "/client/patchnotes/patchnotes.xml";
}

frmMainHooks startupHooks(frmMainView& view, const Deployment& deployment) {
    frmMainHooks hooks;
    // Stand-in for the update engine's startupConnect: the patch notes without the kill switch
    // and the maintenance test.
    hooks.startupConnect = [&view, address = patchNotesAddress(deployment)] {
        view.webPatchNotes().navigate(address);
    };
    return hooks;
}

frmMainHandlers windowHandlers(frmMainStartup& startup, frmMainView& view) {
    frmMainHandlers handlers;
    handlers.tmrConnect_Timer = [&startup] {
        startup.tmrConnect_Timer();
    };
    handlers.Form_Unload = [&startup] {
        startup.Form_Unload();
    };
    handlers.cmdLaunchVm_MouseMove = [&startup] {
        startup.cmdLaunchVm_MouseMove();
    };
    handlers.imgBG_MouseMove = [&startup] {
        startup.imgBG_MouseMove();
    };
    // Stand-in for the update engine's reaction to the loaded patch notes.
    handlers.webPatchNotes_NavigateComplete = [&view](const std::string& url) {
        if (url == "http:///")
            return;
        view.fmePatchNotesLoading().setVisible(false);
        view.cmdLaunchVm().setVisible(true);
    };
    return handlers;
}

} // namespace velmarin
