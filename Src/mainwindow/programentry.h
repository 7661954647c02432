#ifndef PROGRAMENTRY_H
#define PROGRAMENTRY_H

// The program's passes: each pass builds an application object and the main window, runs
// the event loop and tears both down; a pass that ends with the restart code is followed by
// a fresh one, so a language switch comes back as a new window in the new language.

#include <QWidget>

#include <functional>
#include <memory>

namespace ProgramEntry {

// The exit code with which a pass asks for the next one.
inline constexpr int RestartExitCode = 1000;

using WindowFactory = std::function<std::unique_ptr<QWidget>()>;

// Runs passes until one ends with a code other than RestartExitCode and returns that code.
// Every pass gets its own copy of the original arguments: the application object removes
// the options it understands from the vector it is given. If the event loop throws, the
// window and then the application object are destroyed before the exception goes on.
int runPasses(int argc, char **argv, const WindowFactory &makeWindow);

// The program: starts the core library, lets `prepare` adjust it (the simulated-bus program
// puts its interface in place of the USB port there), then runs passes of the main window.
int run(int argc, char **argv, const std::function<void()> &prepare = {});

} // namespace ProgramEntry

#endif // PROGRAMENTRY_H
