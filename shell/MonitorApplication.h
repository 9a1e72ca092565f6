#pragma once

#include <QApplication>

// The application object: an error that escapes any event handler reaches the
// error recovery instead of ending the program, and Qt's own texts are in
// Portuguese.
class MonitorApplication : public QApplication {
    Q_OBJECT
public:
    MonitorApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // Qt's own texts (the standard dialogs' buttons, the text boxes' menus)
    // in Brazilian Portuguese, like the rest of the program; false when the
    // translations are not installed.
    static bool installQtTranslations(QCoreApplication* application);
};
