#include "ui/EventLoopYield.h"

#include <QCoreApplication>

namespace velmarin {

void processEventsOnce() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

std::function<void()> eventLoopYield() {
    return processEventsOnce;
}

} // namespace velmarin
