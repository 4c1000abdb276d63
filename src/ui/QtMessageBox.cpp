/*
 * Turns a numeric message-box style into a QMessageBox, shows it modally and maps the pressed
 * button back to a MsgResult. messageBoxLook splits the style into icon and buttons,
 * showMessageBox builds and runs the box from that look, and msgResultOf translates the answer,
 * with a fallback for a box closed without a button.
 */
#include "ui/QtMessageBox.h"

#include "startup/frmMainView.h"
#include "ui/AnsiText.h"

#include <QCoreApplication>
#include <QPushButton>

namespace velmarin {

MessageBoxLook messageBoxLook(int style) {
    MessageBoxLook look;
    // Icon and button bits are read separately through their masks; an icon value outside the four
    // listed shows no icon.
    switch (style & mb::IconMask) {
    case mb::Critical:
        look.icon = QMessageBox::Critical;
        break;
    case mb::Question:
        look.icon = QMessageBox::Question;
        break;
    case mb::Exclamation:
        look.icon = QMessageBox::Warning;
        break;
    case mb::Information:
        look.icon = QMessageBox::Information;
        break;
    default:
        look.icon = QMessageBox::NoIcon;
        break;
    }
    // A button value outside the five listed gives a lone OK button that is both default and
    // escape button.
    switch (style & mb::ButtonMask) {
    case mb::OKCancel:
        look.buttons = QMessageBox::Ok | QMessageBox::Cancel;
        look.defaultButton = QMessageBox::Ok;
        look.escapeButton = QMessageBox::Cancel;
        break;
    case mb::AbortRetryIgnore:
        look.buttons = QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
        look.defaultButton = QMessageBox::Abort;
        // NoButton here makes showMessageBox skip setEscapeButton, leaving the Escape key to
        // QMessageBox's own handling.
        look.escapeButton = QMessageBox::NoButton;
        break;
    case mb::YesNoCancel:
        look.buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        look.defaultButton = QMessageBox::Yes;
        look.escapeButton = QMessageBox::Cancel;
        break;
    case mb::YesNo:
        look.buttons = QMessageBox::Yes | QMessageBox::No;
        look.defaultButton = QMessageBox::Yes;
        look.escapeButton = QMessageBox::NoButton;
        break;
    case mb::RetryCancel:
        look.buttons = QMessageBox::Retry | QMessageBox::Cancel;
        look.defaultButton = QMessageBox::Retry;
        look.escapeButton = QMessageBox::Cancel;
        break;
    default:
        look.buttons = QMessageBox::Ok;
        look.defaultButton = QMessageBox::Ok;
        look.escapeButton = QMessageBox::Ok;
        break;
    }
    return look;
}

// Any button without a MsgResult, NoButton included, returns fallback.
MsgResult msgResultOf(QMessageBox::StandardButton button, MsgResult fallback) {
    switch (button) {
    case QMessageBox::Ok:
        return MsgResult::OK;
    case QMessageBox::Cancel:
        return MsgResult::Cancel;
    case QMessageBox::Abort:
        return MsgResult::Abort;
    case QMessageBox::Retry:
        return MsgResult::Retry;
    case QMessageBox::Ignore:
        return MsgResult::Ignore;
    case QMessageBox::Yes:
        return MsgResult::Yes;
    case QMessageBox::No:
        return MsgResult::No;
    default:
        return fallback;
    }
}

MsgResult showMessageBox(QWidget* parent, const std::string& prompt, int style,
                         const std::string& title) {
    // A control that holds the pointer (a hovered flat button) would take every click meant
    // for the box, and the user could answer it only with the keyboard.
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    // A keyboard grab is released for the same reason: keystrokes would reach the grabber instead
    // of the box.
    if (QWidget* grabber = QWidget::keyboardGrabber())
        grabber->releaseKeyboard();
    const MessageBoxLook look = messageBoxLook(style);
    // An empty title becomes the application's name; title and prompt go through fromAnsi.
    QMessageBox box(look.icon,
                    title.empty() ? QCoreApplication::applicationName() : fromAnsi(title),
                    fromAnsi(prompt), look.buttons, parent);
    // Plain text keeps a prompt containing '<' from being shown as rich text.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(look.defaultButton);
    if (look.escapeButton != QMessageBox::NoButton)
        box.setEscapeButton(look.escapeButton);
    box.exec();
    // clickedButton is null when no button ended the box, which becomes NoButton and so the
    // fallback.
    QAbstractButton* clicked = box.clickedButton();
    const auto pressed = clicked ? box.standardButton(clicked) : QMessageBox::NoButton;
    // A box that ends without a button (the window system closed it) takes its first button.
    return msgResultOf(pressed, defaultButton(style));
}

} // namespace velmarin
