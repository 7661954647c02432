#ifndef SIM_SIMUSBBACKEND_H
#define SIM_SIMUSBBACKEND_H

// The USB side of the simulation: implements the port's libusb seam over simulated
// interfaces instead of hardware, and watches how the port uses it.
//
// The device list holds the attached interfaces that are plugged in, in the order they
// were attached. libusb's opaque pointers stand for the simulation's own objects here.
// Misuse that real libusb would punish with a crash is counted instead (violations()):
// a transfer on a closed handle, a close while a transfer on the handle is running,
// and libusb_exit while a handle is still open or a transfer is running.

#include "port/usbbackend.h"

#include <QVector>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace sim {

class SimUsbInterface;

class SimUsbBackend : public UsbBackend
{
public:
    SimUsbBackend() = default;
    ~SimUsbBackend() override;

    // The interface must outlive the backend's use of it.
    void attach(SimUsbInterface *interface);

    int violations() const { return m_violations; }
    // The next read that takes a report off the IN endpoint hands it to the host only after
    // ms, as a host thread that a busy machine runs late: the report came in time, the
    // reader did not.
    void holdNextReport(int ms) { m_holdNextReportMs = ms; }
    int liveContexts() const;

    int init(libusb_context **context) override;
    void exit(libusb_context *context) override;

    ssize_t getDeviceList(libusb_context *context, libusb_device ***list) override;
    void freeDeviceList(libusb_device **list, int unrefDevices) override;
    int getDeviceDescriptor(libusb_device *device, libusb_device_descriptor *descriptor) override;

    int open(libusb_device *device, libusb_device_handle **handle) override;
    void close(libusb_device_handle *handle) override;
    int setAutoDetachKernelDriver(libusb_device_handle *handle, int enable) override;
    int claimInterface(libusb_device_handle *handle, int interfaceNumber) override;
    int releaseInterface(libusb_device_handle *handle, int interfaceNumber) override;

    int interruptTransfer(libusb_device_handle *handle, unsigned char endpoint, unsigned char *data,
                          int length, int *transferred, unsigned int timeoutMs) override;

private:
    struct Context
    {
        bool live = true;
    };
    struct Handle
    {
        SimUsbInterface *interface = nullptr;
        quint64 generation = 0;
        std::atomic<bool> closed {false};
        std::atomic<int> inFlight {0};
    };

    static SimUsbInterface *interfaceOf(libusb_device *device);
    Handle *handleOf(libusb_device_handle *handle);

    mutable std::mutex m_mutex;
    QVector<SimUsbInterface *> m_interfaces;
    std::vector<std::unique_ptr<Context>> m_contexts;
    // Handles are kept until the backend goes, so late use is counted, never a crash.
    std::vector<std::unique_ptr<Handle>> m_handles;
    std::atomic<int> m_violations {0};
    std::atomic<int> m_holdNextReportMs {0};
};

} // namespace sim

#endif // SIM_SIMUSBBACKEND_H
