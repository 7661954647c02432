// The program with the USB-to-DALI interface: it finds the interface on the USB bus itself.

#include "mainwindow/programentry.h"

int main(int argc, char *argv[])
{
    return ProgramEntry::run(argc, argv);
}
