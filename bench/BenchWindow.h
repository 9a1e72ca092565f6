#pragma once

#include "AudioLibrary.h"
#include "MainWindow.h"

#include <QCoreApplication>
#include <memory>

class AppConfig;
class QWidget;

// The monitor's main window as the window benchmarks drive it: every dialog
// answered from the script, the window shown at 1600×900 and opened with the
// access password typed into its prompt.
class BenchWindow {
public:
    explicit BenchWindow(const AppConfig& config);
    BenchWindow(const BenchWindow&) = delete;
    BenchWindow& operator=(const BenchWindow&) = delete;

    // The monitor's own application object on the offscreen platform, for a
    // program that opens the window (a BenchProgram::ApplicationMaker).
    static std::unique_ptr<QCoreApplication> application(int& argc, char** argv);

    MainWindow& form() { return m_form; }

    // Shows the window, on `page` when one is given, and activates it with
    // the password typed into the prompt that the activation brings.
    void open(QWidget* page, const QString& password);
    // The access key is derived from the typed password once per run, at its
    // first opening: start-up work, done here before anything is timed.
    void unlock();

private:
    // Turns the dialogs' scripted mode on (afresh: nothing queued, nothing
    // shown) before anything of the window is made.
    struct ScriptedDialogs {
        ScriptedDialogs();
    };

    ScriptedDialogs m_scripted;
    AudioLibrary m_audio;
    MainWindow m_form;
};
