#pragma once

#include <functional>
#include <string>

namespace velmarin {

// What the window's logic does on each event of frmMain. Every view raises its events through
// one of these; an empty entry means the logic does not handle that event (yet).
struct frmMainHandlers {
    std::function<void()> tmrConnect_Timer;
    std::function<void(const std::string& url)> webPatchNotes_NavigateComplete;
    std::function<void()> cmdLaunchVm_Click;
    std::function<void()> cmdPasswordOK_Click;
    std::function<void()> cmdCancel_Click;
    std::function<void(int index)> lblServerSelect_Click;
    std::function<void()> lblClosePassword_Click;
    std::function<void()> Form_Unload;
    std::function<void()> cmdLaunchVm_MouseMove;
    std::function<void()> imgBG_MouseMove;
};

} // namespace velmarin
