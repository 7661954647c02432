/*
 * Runs the program as a loop of passes, each building a fresh QApplication and main window from
 * the same saved arguments. The loop ends when a pass finishes with a code other than the restart
 * code.
 */
#include "programentry.h"

#include "lumoraresources.h"
#include "mainwindow.h"
#include "master/corestartup.h"

#include <QApplication>
#include <QByteArray>

#include <vector>

namespace ProgramEntry {

int runPasses(int argc, char **argv, const WindowFactory &makeWindow)
{
    std::vector<QByteArray> original;
    for (int i = 0; i < argc; ++i)
        original.emplace_back(argv[i]);

    for (;;) {
        // The application object keeps pointers into the vector for its whole life, so the
        // copy lives as long as the pass.
        std::vector<QByteArray> arguments = original;
        std::vector<char *> pointers;
        for (QByteArray &argument : arguments)
            pointers.push_back(argument.data());
        pointers.push_back(nullptr);
        // QApplication keeps a reference to its argc, so this count must outlive the application
        // object, as it does here.
        int passArgc = int(arguments.size());

        int result = 0;
        {
            auto application = std::make_unique<QApplication>(passArgc, pointers.data());
            std::unique_ptr<QWidget> window = makeWindow();
            window->show();
            result = application->exec();
            // The window is destroyed before the application object it belongs to.
            window.reset();
            application.reset();
        }
        if (result != RestartExitCode)
            return result;
    }
}

int run(int argc, char **argv, const std::function<void()> &prepare)
{
    // The core library and the resources are started once, before any pass.
    initCoreLibrary();
    initLumoraResources();
    if (prepare)
        prepare();
    return runPasses(argc, argv, []() { return std::make_unique<MainWindow>(); });
}

} // namespace ProgramEntry
