// The simulated USB side behind the port's libusb seam; see the header.

#include "simusbbackend.h"

#include "simusbinterface.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace sim {

namespace {

// The OUT endpoint carries host-to-interface writes and the IN endpoint carries reads;
// interruptTransfer answers LIBUSB_ERROR_INVALID_PARAM for any other endpoint.
constexpr unsigned char EndpointOut = 0x02;
constexpr unsigned char EndpointIn = 0x81;
// claimInterface and releaseInterface accept only this interface number; any other is counted as a
// violation and answered with LIBUSB_ERROR_NOT_FOUND.
constexpr int InterfaceNumber = 0;

} // namespace

SimUsbBackend::~SimUsbBackend() = default;

// Interfaces are appended under the mutex, and getDeviceList keeps this order.
void SimUsbBackend::attach(SimUsbInterface *interface)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_interfaces.append(interface);
}

// exit() only clears the live flag and never removes a context, so this counts the contexts made
// by init that have not yet been exited.
int SimUsbBackend::liveContexts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(std::count_if(m_contexts.begin(), m_contexts.end(),
                             [](const std::unique_ptr<Context> &c) { return c->live; }));
}

// The libusb_device pointers handed out by getDeviceList are the interface pointers themselves, so
// this cast only turns them back.
SimUsbInterface *SimUsbBackend::interfaceOf(libusb_device *device)
{
    return reinterpret_cast<SimUsbInterface *>(device);
}

SimUsbBackend::Handle *SimUsbBackend::handleOf(libusb_device_handle *handle)
{
    return reinterpret_cast<Handle *>(handle);
}

// Each context is kept in m_contexts for the backend's lifetime, so the pointer given to the
// caller stays valid after exit.
int SimUsbBackend::init(libusb_context **context)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_contexts.push_back(std::make_unique<Context>());
    *context = reinterpret_cast<libusb_context *>(m_contexts.back().get());
    return LIBUSB_SUCCESS;
}

void SimUsbBackend::exit(libusb_context *context)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    reinterpret_cast<Context *>(context)->live = false;
    // Handles are not tied to a context, so every handle ever opened is checked. Each one still
    // open or still in a transfer adds one violation.
    for (const auto &h : m_handles) {
        if (!h->closed || h->inFlight > 0)
            ++m_violations;
    }
}

ssize_t SimUsbBackend::getDeviceList(libusb_context *, libusb_device ***list)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QVector<SimUsbInterface *> present;
    for (SimUsbInterface *i : m_interfaces) {
        if (i->isPlugged())
            present.append(i);
    }
    // The array ends in a null entry that the count leaves out. With three interfaces attached and
    // the second unplugged, the array is {first, third, null} and 2 is returned.
    auto *devices = new libusb_device *[size_t(present.size()) + 1];
    for (int i = 0; i < present.size(); ++i)
        devices[i] = reinterpret_cast<libusb_device *>(present.at(i));
    devices[present.size()] = nullptr;
    *list = devices;
    return present.size();
}

void SimUsbBackend::freeDeviceList(libusb_device **list, int)
{
    // The interfaces are not owned by the list, so unrefDevices is ignored.
    delete[] list;
}

int SimUsbBackend::getDeviceDescriptor(libusb_device *device, libusb_device_descriptor *descriptor)
{
    *descriptor = {};
    descriptor->bLength = LIBUSB_DT_DEVICE_SIZE;
    descriptor->bDescriptorType = LIBUSB_DT_DEVICE;
    descriptor->idVendor = interfaceOf(device)->vendorId();
    descriptor->idProduct = interfaceOf(device)->productId();
    descriptor->bNumConfigurations = 1;
    return LIBUSB_SUCCESS;
}

int SimUsbBackend::open(libusb_device *device, libusb_device_handle **handle)
{
    auto h = std::make_unique<Handle>();
    h->interface = interfaceOf(device);
    // The interface is opened outside the backend mutex. The generation it returns goes with this
    // handle into every later call. On failure nothing is kept and the interface's code is
    // returned.
    const int rc = h->interface->open(&h->generation);
    if (rc != LIBUSB_SUCCESS)
        return rc;
    std::lock_guard<std::mutex> lock(m_mutex);
    *handle = reinterpret_cast<libusb_device_handle *>(h.get());
    m_handles.push_back(std::move(h));
    return LIBUSB_SUCCESS;
}

void SimUsbBackend::close(libusb_device_handle *handle)
{
    Handle *h = handleOf(handle);
    // The exchange makes a second close count as a violation. A close during a running transfer
    // counts too, yet the interface is still told to close.
    if (h->closed.exchange(true) || h->inFlight > 0)
        ++m_violations;
    h->interface->close(h->generation);
}

int SimUsbBackend::setAutoDetachKernelDriver(libusb_device_handle *, int)
{
    return LIBUSB_SUCCESS;
}

int SimUsbBackend::claimInterface(libusb_device_handle *handle, int interfaceNumber)
{
    Handle *h = handleOf(handle);
    if (h->closed || interfaceNumber != InterfaceNumber) {
        ++m_violations;
        return LIBUSB_ERROR_NOT_FOUND;
    }
    return h->interface->claim(h->generation);
}

int SimUsbBackend::releaseInterface(libusb_device_handle *handle, int interfaceNumber)
{
    Handle *h = handleOf(handle);
    if (h->closed || interfaceNumber != InterfaceNumber) {
        ++m_violations;
        return LIBUSB_ERROR_NOT_FOUND;
    }
    return h->interface->release(h->generation);
}

int SimUsbBackend::interruptTransfer(libusb_device_handle *handle, unsigned char endpoint,
                                     unsigned char *data, int length, int *transferred,
                                     unsigned int timeoutMs)
{
    Handle *h = handleOf(handle);
    *transferred = 0;
    if (h->closed) {
        ++m_violations;
        return LIBUSB_ERROR_NO_DEVICE;
    }
    // The inFlight count around the call is what lets close and exit see a transfer that is still
    // running.
    ++h->inFlight;
    int rc = LIBUSB_ERROR_INVALID_PARAM;
    if (endpoint == EndpointOut)
        rc = h->interface->write(h->generation, data, length, transferred);
    else if (endpoint == EndpointIn)
        rc = h->interface->read(h->generation, data, length, transferred, timeoutMs);
    if (endpoint == EndpointIn && rc == LIBUSB_SUCCESS) {
        // exchange(0) means only one successful IN read takes the hold. The report has already
        // been read and is only handed back late.
        const int holdMs = m_holdNextReportMs.exchange(0);
        if (holdMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
    }
    --h->inFlight;
    return rc;
}

} // namespace sim
