// A parameter backup kept in the stoves' history, shown row by row: key, name, value,
// and the factory value where the backup's value differs from it.
#pragma once

#include "history/record.h"

#include <QDialog>

class QTableWidget;

namespace vestrel::history {

class BackupViewer : public QDialog {
    Q_OBJECT
public:
    BackupViewer(const Record& backup, QWidget* parent = nullptr);
    QTableWidget* table() const { return table_; }

private:
    QTableWidget* table_;
};

} // namespace vestrel::history
