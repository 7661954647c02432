#ifndef CORESTARTUP_H
#define CORESTARTUP_H

// The start-up of the core library, shared by the program, the simulated-bus program and
// the tests, so that all of them start the same way.

// Builds the command tables and the file-loader registry (making the local library folder),
// registers port type 0 and every type that travels in queued signals. Call once from the
// main thread before other threads exist; repeating it is harmless.
void initCoreLibrary();

#endif // CORESTARTUP_H
