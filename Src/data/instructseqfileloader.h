#ifndef INSTRUCTSEQFILELOADER_H
#define INSTRUCTSEQFILELOADER_H

// Reads and writes command-sequence files (.seq), each the steps of one sequence.
// One instance lives in the FileLoader registry for the whole run.

#include "fileloader.h"

class InstructSEQFileLoader : public FileLoader
{
public:
    static constexpr char Extension[] = ".seq";
    static constexpr char Filter[] = "instruction seq File(*.seq)";

    InstructSEQFileLoader();
    ~InstructSEQFileLoader() override;
};

#endif // INSTRUCTSEQFILELOADER_H
