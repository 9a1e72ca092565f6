#pragma once

#include <QMainWindow>
#include <memory>

class AccessGate;
class AppConfig;
class AudioLibrary;
class BoardPage;
class CentralData;
class FirstPage;
class MessagesPage;
class MonitorPage;
class PageServices;
class QTabWidget;
class SqlConsolePage;
class AccessLogPage;
class TicketsPage;

// The main window: it builds the shared services and the pages, maps the
// function keys to the pages' actions and shows the board alone on the whole
// screen (F11). The pages wire themselves through the services.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static inline const QString kCaption = QStringLiteral("Brisalto Software - Monitor. 2020 [06/02/2020]");

    MainWindow(const AppConfig& config, AudioLibrary* audio, QWidget* parent = nullptr);
    ~MainWindow() override;

    void setUp();
    void askAccessOnActivation();
    void releaseAudio();
    // Acts on F1 to F11, once per press, before the focused control gets the key.
    void handleFunctionKey(int key);
    // Shows the window maximized, or with the board alone on the whole
    // screen; the access password is asked for once it shows, either way.
    void showAtStart(bool boardFullScreen);
    // F11: the board alone on the whole screen, without frame or tabs.
    void setBoardFullScreen(bool on);
    bool isBoardFullScreen() const { return m_boardFullScreen; }

    PageServices* services() const { return m_services; }
    CentralData* data() const;
    AccessGate& gate();
    QTabWidget* pageTabs = nullptr;
    FirstPage* firstPage = nullptr;
    SqlConsolePage* consolePage = nullptr;
    MonitorPage* monitorPage = nullptr;
    BoardPage* boardPage = nullptr;
    TicketsPage* ticketsPage = nullptr;
    MessagesPage* messagesPage = nullptr;
    AccessLogPage* accessLogPage = nullptr; // the access-log window

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether a key sent to this widget was pressed in this window (or in a
    // popup opened from it).
    bool ownsKeyTarget(QWidget* widget) const;

    PageServices* m_services;
    AudioLibrary* m_audio;
    bool m_prompting = false;
    bool m_shown = false;
    bool m_boardFullScreen = false;
    bool m_wasMaximized = true;
    const QEvent* m_forwardedKey = nullptr; // a key handed on to its control
};
