#ifndef SEARCHOPTION_H
#define SEARCHOPTION_H

// The search request word: the mode in the low byte, option bits above it.

enum SearchOption {
    // Modes (bits 0 to 7).
    ExtendedSearch = 0,       // scan the 64 short addresses, then address new gear
    SearchDevicesOnly = 1,    // scan the 64 short addresses only
    ReassignAllAddresses = 2, // delete every short address, then address all gear
    SearchModeMask = 0xFF,

    // Options.
    BaseStep = 0x100,        // counts one step in the overall progress
    ResetDevices = 0x400,    // reset every unit found
    IdentifyDevices = 0x800, // all lamps off at the start, every unit found to 80 %
};

#endif // SEARCHOPTION_H
