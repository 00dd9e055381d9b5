// The "History" view of the parameters page: the change journal's entries of one model,
// newest first, filterable by parameter name.
#pragma once

#include <QDialog>

class QLineEdit;
class QTableWidget;
class QLabel;

namespace vestrel {

class HistoryDialog : public QDialog {
    Q_OBJECT
public:
    // model: the one-line model name whose entries are listed (all when empty).
    HistoryDialog(const QString& journalFile, const QString& model, QWidget* parent = nullptr);

    QLineEdit* filterField() const { return filter_; }
    QTableWidget* table() const { return table_; }

    // Display texts of the stored actions and results, in the language in use.
    static QString actionText(const QString& stored);
    static QString resultText(const QString& stored);

private:
    void fill();

    QString model_;
    QByteArray content_;
    QLineEdit* filter_;
    QTableWidget* table_;
    QLabel* note_;
};

} // namespace vestrel
