#ifndef LIBUSBBACKEND_H
#define LIBUSBBACKEND_H

// The real side of the USB seam: every call goes straight to libusb 1.0.
// It holds no state and decides nothing; the port does all the deciding.

#include "usbbackend.h"

class LibUsbBackend : public UsbBackend
{
public:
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
};

#endif // LIBUSBBACKEND_H
