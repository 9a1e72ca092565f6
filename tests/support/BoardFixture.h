#pragma once

#include "AppConfig.h"
#include "AudioLibrary.h"
#include "TestDatabase.h"

#include <QDate>
#include <QVariantMap>
#include <memory>

class BoardPage;
class MainWindow;

// The real main window over a test database of its own, with the access
// password already given and dialogs answered by script.
class BoardFixture {
public:
    static inline const QString kPassword = QStringLiteral("SENHA2020TESTE");
    static inline const QDate kMovementReference = QDate(2024, 2, 29);
    static inline const QDate kBalanceReference = QDate(2016, 12, 31);
    static inline const QDate kToday = QDate(2024, 3, 15);

    explicit BoardFixture(const QString& name);
    // On another server, with more keys for the settings file ("replica/host"...).
    BoardFixture(const QString& name, const TestDatabase::Server& server, const QVariantMap& moreSettings = {});
    ~BoardFixture();

    TestDatabase& db() { return m_db; }
    MainWindow& form() { return *m_form; }
    BoardPage& board();

    // A client in order on kToday unless the columns say otherwise.
    void insertClient(const QString& cnpj, const QVariantMap& columns = {});
    static void insertClient(TestDatabase& db, const QString& cnpj, const QVariantMap& columns = {});
    void insertTicket(const QString& cnpj, int status);
    void insertAccess(const QString& cnpj, const QVariant& data, const QVariant& hora, const QString& versao);
    static QVariant nullDate();

    // Shows the window, active, with the board page in front.
    bool showBoard();
    AudioLibrary& audio() { return m_audio; }

    // Presses the refresh button and returns once the refresh is over.
    void refresh();
    // Until the refresh under way has ended and written what it renews.
    void waitForRefresh();
    // The board item index of the client's box, -1 when absent.
    int boxOf(const QString& cnpj) const;
    QStringList boxTexts() const;
    QStringList headerTexts() const;

private:
    TestDatabase m_db;
    AppConfig m_config;
    AudioLibrary m_audio;
    std::unique_ptr<MainWindow> m_form;
    int m_ticketCode = 0;
};
