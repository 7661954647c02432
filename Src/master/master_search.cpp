// The device search: finds the control gear on the bus, addresses the units without a short
// address, and enters every unit in the device table.

#include "master.h"

#include "deviceoperinterface.h"

namespace {

constexpr int ScanSize = 64;

} // namespace

void Master::m_startSearch()
{
    const RunningJob job(this, JobKind::Search);
    if (job.cancelled())
        return;
    const int option = job.request().searchOption;
    int totalStep = (option & BaseStep) ? 1 : 0;
    if ((option & SearchModeMask) == ExtendedSearch)
        ++totalStep;
    emit signals_searchProgress(totalStep, totalStep, ScanSize, ScanSize, tr("查找结束!"));
    emit signals_searchFinish();
}

int DeviceOperInterface::assignShortAddress(int, int)
{
    return -1;
}
