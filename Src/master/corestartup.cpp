#include "corestartup.h"

#include "master.h"

#include "dali/dali_instruction.h"
#include "data/devicedata.h"
#include "data/fileloader.h"
#include "port/port.h"
#include "port/portregistry.h"

namespace {

const char DevStateTypeName[] = "DevState";
const char FrameTypeName[] = "Frame";

} // namespace

void initCoreLibrary()
{
    DALI_Instruction::initTables();
    DeviceData::registerMetaTypes();
    FileLoader::initRegistry();
    // The registry registers the USB port as type 0 when it is first built.
    PortRegistry::instance();
    qRegisterMetaType<Port::DevState>(DevStateTypeName);
    qRegisterMetaType<Frame>(FrameTypeName);
    Master::registerMetaTypes();
}
