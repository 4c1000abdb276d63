#pragma once

#include <functional>
#include <string>

#include <windows.h>

namespace velmarin {

// webPatchNotes on Windows: the control that shows the patch notes inside the window's notes
// panel. The window creates it once, in the area it keeps for it, and reports the completion
// of every navigation to the window's logic.
class Win32PatchNotes {
public:
    virtual ~Win32PatchNotes() = default;
    // Creates the control as a child of parent covering area (parent's pixels).
    virtual void create(HWND parent, const RECT& area) = 0;
    // Starts a navigation and returns; onNavigateComplete follows from the message loop.
    virtual void navigate(const std::string& url) = 0;

    std::function<void(const std::string& url)> onNavigateComplete;
};

class RichEditPatchNotes;

// The rich edit patch-notes view in the window's notes area.
class RichEditNotesArea final : public Win32PatchNotes {
public:
    explicit RichEditNotesArea(RichEditPatchNotes& view) : m_view(view) {}
    void create(HWND parent, const RECT& area) override;
    void navigate(const std::string& url) override;

private:
    RichEditPatchNotes& m_view;
};

} // namespace velmarin
