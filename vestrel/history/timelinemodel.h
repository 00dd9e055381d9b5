// A stove's timeline as a table model, newest first, read from the store a page at a
// time as the view scrolls: a stove with a hundred thousand journal lines opens at once,
// and only the lines looked at are ever read. Also the records on no stove.
#pragma once

#include "history/record.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>

namespace vestrel::history {

class Store;

// A record's kind in the language in use ("Parameter backup", "Recording with alarms").
QString kindText(const Record& record);
// Whether a recording found alarms.
bool hasAlarms(const Record& record);
// A stored time as the pages show it, in this computer's time zone.
QString shownTime(const QDateTime& time);

class TimelineModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // When (the time it happened, by the clock of the laptop that recorded it), what,
    // the summary, the technician, and the laptop with its own clock when it made the
    // record: two laptops whose clocks differ show both.
    enum Column { When, What, Summary, Technician, Recorded, ColumnCount };
    static constexpr int pageSize = 200;

    explicit TimelineModel(QObject* parent = nullptr);

    // A stove's records; the first page is read now, the others as they are scrolled to.
    void showStove(Store* store, const QString& serial, const QString& model);
    // The records on no stove (made while none was named, never assigned).
    void showUnassigned(Store* store);
    void clear();

    QString serial() const { return serial_; }
    QString model() const { return model_; }
    bool unassignedShown() const { return unassigned_; }
    // Records on the stove (read or not).
    int total() const { return total_; }
    // The record of a row read so far (nullptr outside).
    const Record* recordAt(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    Store* store_ = nullptr;
    QString serial_, model_;
    bool unassigned_ = false;
    int total_ = 0;
    QList<Record> records_;
};

} // namespace vestrel::history
