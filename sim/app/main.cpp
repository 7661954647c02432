// lumora-sim: the program on the simulated demo bus.

#include "simulatedbusprogram.h"

int main(int argc, char *argv[])
{
    return runSimulatedBusProgram(argc, argv);
}
