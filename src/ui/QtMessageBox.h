#pragma once

#include "platform/MessageBoxes.h"

#include <string>

#include <QMessageBox>

class QWidget;

namespace velmarin {

// How a classic message-box style looks in Qt: its icon, its buttons, the button Enter
// presses (the first, as in the classic box) and the one Escape presses (Cancel or the lone
// OK; NoButton leaves the choice to Qt).
struct MessageBoxLook {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::Ok;
    QMessageBox::StandardButton escapeButton = QMessageBox::Ok;
};

MessageBoxLook messageBoxLook(int style);
// The classic result of a pressed button; anything that is not one of the classic buttons
// answers as `fallback`.
MsgResult msgResultOf(QMessageBox::StandardButton button, MsgResult fallback);

// A modal message box over `parent`; an empty title is the application's name.
MsgResult showMessageBox(QWidget* parent, const std::string& prompt, int style,
                         const std::string& title);

} // namespace velmarin
