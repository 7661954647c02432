#ifndef DT7DEVICE_H
#define DT7DEVICE_H

// The IEC 62386-208 (switching) page: its form only. It reads and stores nothing; the main
// window does not offer it.

#include "devicepage.h"

namespace Ui {
class DT7Device;
}

class DT7Device : public DevicePage
{
    Q_OBJECT

public:
    explicit DT7Device(QWidget *parent = nullptr);
    ~DT7Device() override;

    bool updatePage() override { return false; }
    bool pageFlag() override { return false; }

private:
    Ui::DT7Device *ui;
};

#endif // DT7DEVICE_H
