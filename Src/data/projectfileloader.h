#ifndef PROJECTFILELOADER_H
#define PROJECTFILELOADER_H

// Reads and writes project files (.pro): the parameter tables of every device, group and
// folder of a bus. One instance lives in the FileLoader registry for the whole run.

#include "fileloader.h"

class ProjectFileLoader : public FileLoader
{
public:
    static constexpr char Extension[] = ".pro";
    static constexpr char Filter[] = "*.pro";

    ProjectFileLoader();
    ~ProjectFileLoader() override;
};

#endif // PROJECTFILELOADER_H
