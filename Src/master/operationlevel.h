#ifndef OPERATIONLEVEL_H
#define OPERATIONLEVEL_H

// What a parameter load or save covers. The device-type levels are the IEC 62386-102 device
// type numbers of the parts, so each device page is keyed by the level that reads it.

enum OperationLevel {
    DT6Parameters = 6,       // IEC 62386-207, LED modules
    DT7Parameters = 7,       // IEC 62386-208, switching
    DT8Parameters = 8,       // IEC 62386-209, colour control
    Part250Parameters = 49,  // integrated bus power supply
    Part251Parameters = 50,  // luminaire information
    Part252Parameters = 51,  // energy reporting
    Part253Parameters = 52,  // diagnostics and maintenance
    QueryDeviceTypes = 1000, // device types and identity, as the search reads every unit
    AllParameters = 1001,    // every page: the IEC 62386-102 values, then each device type
    BasicParameters = 1002,  // the basic page only; no device-type loader runs
};

#endif // OPERATIONLEVEL_H
