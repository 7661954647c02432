#ifndef SIMULATEDBUSPROGRAM_H
#define SIMULATEDBUSPROGRAM_H

// The program on a simulated installation instead of hardware: the demo bus behind the
// simulated USB-to-DALI interface stands in for the USB port, and everything else is the
// program itself, so every screen can be tried without an interface.

// Runs the program over the demo bus and returns its exit code.
int runSimulatedBusProgram(int argc, char **argv);

#endif // SIMULATEDBUSPROGRAM_H
