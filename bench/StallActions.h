#pragma once

#include <QString>

class StallReport;
class TableLock;
struct StallDesk;

// The seven actions of the stall benchmark, worked through the window as a
// person would; each prints its line, and ends the program when its effect
// is not what it should be. Run them in this order:
//
//   record_action_locked          a box's context menu, "5/6 - Marcar cliente
//                                 como (NÃO) EMISSOR DE NFE", while another
//                                 session holds LOCK TABLES acessos WRITE for
//                                 5 s and the board's look-up, started by a
//                                 refresh just before, waits on it; until the
//                                 confirmation is shown
//   f10_board_open                F10 on a waiting ticket of the ticket page,
//                                 the board showing every client; until the
//                                 list, read again, no longer holds it
//   console_reopen                "Abrir" of select sleep(5), and "Abrir"
//                                 again while the server runs it; until the
//                                 second one's row is in the grid
//   console_execute_board_open    "Executar" of an update of one client's
//                                 phone, the board open; until the console
//                                 says so and the board's rows, read again,
//                                 hold the new phone
//   nfe_filter                    "Somente NFE/NFCE" ticked (then "Atualizar"
//                                 unless ticking refreshes by itself); until
//                                 the board shows just those clients
//   detail_after_lost_connection  a double click on a box after the server
//                                 killed every session of the program; until
//                                 the info column shows that client
//   access_log_refresh_queued     "1 - Mostrar Acessos" from a box's menu
//                                 right after "Atualizar"; until the access
//                                 log lists that client's accesses
class StallActions {
public:
    StallActions(StallDesk& desk, StallReport& report)
        : m_desk(desk)
        , m_report(report)
    {
    }

    // 1. A record action while the board's look-up waits on another session's
    // lock of the access log.
    void recordActionLocked();
    // 2. F10 on a waiting ticket, the board showing every client.
    void closeTicket();
    // 3. "Abrir" of a long statement on the console, and "Abrir" again while it runs.
    void consoleReopen();
    // 4. "Executar" of an update on the console while the board is open.
    void consoleExecute();
    // 5. "Somente NFE/NFCE" ticked.
    void nfeFilter();
    // 6. The detail panel after the server has killed the program's sessions.
    void detailAfterLostConnection();
    // 7. "1 - Mostrar Acessos" while a board refresh is queued.
    void accessLogRefreshQueued();

private:
    // Once the other session holds its lock, "Atualizar", until the board's
    // look-up is held up: a session of the program waits on the lock with a
    // statement over the access log.
    void holdUpLookup(const QString& action, const TableLock& lock);

    StallDesk& m_desk;
    StallReport& m_report;
};
