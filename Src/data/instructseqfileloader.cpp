#include "instructseqfileloader.h"

InstructSEQFileLoader::InstructSEQFileLoader()
    : FileLoader(SequenceFile)
{ }

InstructSEQFileLoader::~InstructSEQFileLoader() = default;
