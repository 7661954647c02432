#ifndef BANKTABLEVIEW_H
#define BANKTABLEVIEW_H

// The read-only hex dump of a memory bank read from a device: sixteen locations per row as
// two hex digits each, the same sixteen as characters, unanswered locations greyed out.

#include <QList>
#include <QStandardItemModel>
#include <QTableView>

class BankTableView : public QTableView
{
    Q_OBJECT

public:
    // The value of a location that gave no answer.
    static constexpr uint16_t NoAnswer = 0xFFFF;
    static constexpr int LocationsPerRow = 16;
    static constexpr int CharacterColumn = LocationsPerRow;

    explicit BankTableView(QWidget *parent = nullptr);
    ~BankTableView() override;

    // Replaces the table with these locations, the first one in row 1, column "0".
    void setBankData(QList<uint16_t> &data);

private:
    void setHeaders();

    QStandardItemModel m_model;
    QList<uint16_t> m_data;
};

#endif // BANKTABLEVIEW_H
