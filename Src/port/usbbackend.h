#ifndef USBBACKEND_H
#define USBBACKEND_H

// The narrow seam between the USB port and libusb: exactly the libusb calls the port makes,
// one virtual per call, with libusb's own types and results. LibUsbBackend forwards to
// libusb; the simulated interface in sim/ implements the same seam without hardware.

#include <libusb.h>

#include <sys/types.h>

class UsbBackend
{
public:
    virtual ~UsbBackend() = default;

    virtual int init(libusb_context **context) = 0;
    virtual void exit(libusb_context *context) = 0;

    virtual ssize_t getDeviceList(libusb_context *context, libusb_device ***list) = 0;
    virtual void freeDeviceList(libusb_device **list, int unrefDevices) = 0;
    virtual int getDeviceDescriptor(libusb_device *device, libusb_device_descriptor *descriptor)
            = 0;

    virtual int open(libusb_device *device, libusb_device_handle **handle) = 0;
    virtual void close(libusb_device_handle *handle) = 0;
    virtual int setAutoDetachKernelDriver(libusb_device_handle *handle, int enable) = 0;
    virtual int claimInterface(libusb_device_handle *handle, int interfaceNumber) = 0;
    virtual int releaseInterface(libusb_device_handle *handle, int interfaceNumber) = 0;

    virtual int interruptTransfer(libusb_device_handle *handle, unsigned char endpoint,
                                  unsigned char *data, int length, int *transferred,
                                  unsigned int timeoutMs)
            = 0;
};

#endif // USBBACKEND_H
