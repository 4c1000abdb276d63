#pragma once

#include <QApplication>
#include <QByteArray>

namespace velmarin::test {

// One QApplication for the whole test program, on the offscreen platform so that no test
// touches the machine's display. It lives until the process ends.
inline void ensureApplication() {
    if (QApplication::instance() != nullptr) {
        return;
    }
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    static int argc = 1;
    static char name[] = "velmarin-ui-test";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

} // namespace velmarin::test
