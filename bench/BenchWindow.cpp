/*
 * Runs the monitor's real window inside a benchmark, off screen, with its access prompt answered
 * from a queue.
 */
#include "BenchWindow.h"

#include "AccessGate.h"
#include "Dialogs.h"
#include "MonitorApplication.h"

#include <QTabWidget>

std::unique_ptr<QCoreApplication> BenchWindow::application(int& argc, char** argv)
{
    // Qt picks its platform plugin while the application object is constructed, so this must come
    // first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<MonitorApplication>(argc, argv);
}

BenchWindow::ScriptedDialogs::ScriptedDialogs()
{
    Dialogs::setScripted(true);
}

BenchWindow::BenchWindow(const AppConfig& config)
    : m_form(config, &m_audio)
{
}

void BenchWindow::open(QWidget* page, const QString& password)
{
    m_form.resize(1600, 900);
    m_form.show();
    if (page)
        m_form.pageTabs->setCurrentWidget(page);
    // Queued before the prompt is asked for, so the answer is already waiting.
    Dialogs::queueAnswer(true, password);
    m_form.askAccessOnActivation();
}

void BenchWindow::unlock()
{
    m_form.gate().check();
}
