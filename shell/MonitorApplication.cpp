#include "MonitorApplication.h"

#include "ErrorRecovery.h"

MonitorApplication::MonitorApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool MonitorApplication::notify(QObject* receiver, QEvent* event)
{
    bool result = false;
    ErrorRecovery::guard(receiver, [&] { result = QApplication::notify(receiver, event); });
    return result;
}
