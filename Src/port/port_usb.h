#ifndef PORT_USB_H
#define PORT_USB_H

// The port for the USB-to-DALI interface: its thread finds and opens the interface, brings
// the link up with the handshake, reads every report and hands replies to Port::transfer.

#include "port.h"

#include <QMutex>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include <libusb.h>

class UsbBackend;

class Port_USB : public Port
{
    Q_OBJECT

public:
    // The backend defaults to the real libusb; the simulated interface passes its own.
    explicit Port_USB(QObject *parent = nullptr, std::shared_ptr<UsbBackend> backend = nullptr);
    ~Port_USB() override;

    bool open() override;
    void close() override;
    bool setOption(int option, int value) override;
    bool setOptions(int options) override;
    QVariant deviceInfo(const QString &key) override;
    QHash<QString, QVariant> deviceInfos() override;
    // Throws NOT_FOUND_DEVICE at once while the link is not up: no interface, or its
    // handshake not finished yet.
    DevState transfer(const Frame &request, Frame *reply, int unused) override;
    bool isOpen() override;

    static quint16 crc16(const quint8 *data, int length);

protected:
    void run() override;

private:
    // Replies on their way from the port thread to the transferring thread. One guard
    // covers the queue and its count, so the two can never disagree.
    //
    // A reply counts as missing only once the interface was seen to have none until the
    // wait's end: a read of the IN endpoint came back empty whose time ran out after it. A
    // port thread that a busy machine runs late so does not turn a reply the interface sent
    // in time into a failed transaction.
    class ReplyQueue
    {
    public:
        void clear();
        void push(const Frame &frame);
        // The port thread came back from a read without any report: the interface had none
        // at least until `until`.
        void quietUntil(std::chrono::steady_clock::time_point until);
        // Whether the port thread reads the IN endpoint; while it does not, a wait ends
        // at its time.
        void setReading(bool reading);
        bool take(Frame *frame, int timeoutMs);

    private:
        std::mutex m_mutex;
        std::condition_variable m_arrived;
        std::deque<Frame> m_frames;
        bool m_reading = false;
        std::chrono::steady_clock::time_point m_quietUntil;
    };

    // Counts one user of the device handle for the time of one libusb call, so that the
    // handle is never closed under a read or write in another thread.
    class IoScope
    {
    public:
        explicit IoScope(Port_USB *port);
        ~IoScope();
        libusb_device_handle *handle() const { return m_handle; }

    private:
        Port_USB *m_port;
        libusb_device_handle *m_handle = nullptr;
    };

    // Only the port thread finds and opens the interface and brings the link up. The
    // handshake exchanges read the IN endpoint and set the sequence number, so they run
    // under the transaction lock.
    bool openDevice();
    bool handshake();
    bool sendModeCommand(int mode);
    // Fills version only when the interface sends its version text.
    bool readFirmwareVersion(QString &version);
    bool acceptVersionReport(QString &version);
    void drainIn();
    int writeReport(quint8 *report, unsigned int timeoutMs);
    int readReport(quint8 *report, unsigned int timeoutMs, int *transferred);
    void handleReport(const quint8 *report);
    Frame waitReply();
    void releaseDevice();
    // Waits for the device's users to finish and takes the handle away; null when none.
    libusb_device_handle *takeHandle();
    // Sleeps up to ms; false when the thread is being stopped.
    bool pause(int ms);

    std::atomic<int> linkState {0};
    libusb_device_handle *handle = nullptr;
    libusb_context *context = nullptr;
    QHash<QString, QVariant> info;
    const quint16 vendorId = 0x4437;
    const quint16 productId = 0x5750;
    // The report carries one byte of it; guarded by the transaction lock.
    quint8 sequence = 0;
    ReplyQueue rxQueue;

    std::shared_ptr<UsbBackend> m_backend;
    bool m_usbReady = false;
    QMutex m_infoMutex;

    std::mutex m_ioMutex;
    std::condition_variable m_ioIdle;
    int m_ioUsers = 0;
    int m_closeWaiters = 0;

    std::mutex m_pauseMutex;
    std::condition_variable m_pauseWake;
    bool m_stopping = false;
};

#endif // PORT_USB_H
