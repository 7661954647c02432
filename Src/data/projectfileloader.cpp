#include "projectfileloader.h"

ProjectFileLoader::ProjectFileLoader()
    : FileLoader(ProjectFile)
{ }

ProjectFileLoader::~ProjectFileLoader() = default;
