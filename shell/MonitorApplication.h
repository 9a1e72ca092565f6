#pragma once

#include <QApplication>

// The application object: an error that escapes any event handler reaches the
// error recovery instead of ending the program.
class MonitorApplication : public QApplication {
    Q_OBJECT
public:
    MonitorApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
