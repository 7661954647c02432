/*
 * Forwards each UsbBackend call to the libusb function of the same role, passing the arguments
 * through and returning the result unchanged. Port_USB takes any UsbBackend and builds this one
 * when it is given none.
 */
#include "libusbbackend.h"

int LibUsbBackend::init(libusb_context **context)
{
    return libusb_init(context);
}

void LibUsbBackend::exit(libusb_context *context)
{
    libusb_exit(context);
}

ssize_t LibUsbBackend::getDeviceList(libusb_context *context, libusb_device ***list)
{
    return libusb_get_device_list(context, list);
}

// A nonzero unrefDevices drops one reference from each listed device, as libusb_free_device_list
// does; Port_USB passes 1 once it has opened what it needs.
void LibUsbBackend::freeDeviceList(libusb_device **list, int unrefDevices)
{
    libusb_free_device_list(list, unrefDevices);
}

int LibUsbBackend::getDeviceDescriptor(libusb_device *device, libusb_device_descriptor *descriptor)
{
    return libusb_get_device_descriptor(device, descriptor);
}

int LibUsbBackend::open(libusb_device *device, libusb_device_handle **handle)
{
    return libusb_open(device, handle);
}

void LibUsbBackend::close(libusb_device_handle *handle)
{
    libusb_close(handle);
}

// With auto-detach on, libusb detaches a bound kernel driver when the interface is claimed and
// reattaches it on release, where the platform supports it.
int LibUsbBackend::setAutoDetachKernelDriver(libusb_device_handle *handle, int enable)
{
    return libusb_set_auto_detach_kernel_driver(handle, enable);
}

int LibUsbBackend::claimInterface(libusb_device_handle *handle, int interfaceNumber)
{
    return libusb_claim_interface(handle, interfaceNumber);
}

int LibUsbBackend::releaseInterface(libusb_device_handle *handle, int interfaceNumber)
{
    return libusb_release_interface(handle, interfaceNumber);
}

// transferred holds the bytes actually moved, which can be fewer than length; LIBUSB_ERROR_TIMEOUT
// comes back when the transfer does not complete within timeoutMs.
int LibUsbBackend::interruptTransfer(libusb_device_handle *handle, unsigned char endpoint,
                                     unsigned char *data, int length, int *transferred,
                                     unsigned int timeoutMs)
{
    return libusb_interrupt_transfer(handle, endpoint, data, length, transferred, timeoutMs);
}
