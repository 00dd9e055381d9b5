// The firmware library as a table for the firmware page: one row per image file, filled
// in batches while the scanner reads the folders, so the page stays usable meanwhile.
#pragma once

#include "firmware/library.h"

#include <QAbstractTableModel>

class LibraryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        File,
        Size,
        DataBytes,
        Addresses,
        Crc,
        Date,
        Configuration,
        Model,
        Firmware,
        Revision,
        Columns
    };
    // The role that sorts a column by its value (numbers, addresses, times), not its text.
    static constexpr int SortRole = Qt::UserRole;
    // The role that gives a row's file path.
    static constexpr int PathRole = Qt::UserRole + 1;

    using QAbstractTableModel::QAbstractTableModel;

    void clear();
    void append(const QList<vestrel::firmware::LibraryEntry>& entries);
    const vestrel::firmware::LibraryEntry& entry(int row) const { return entries_.at(row); }
    // The headers follow the language in use.
    void retranslate();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<vestrel::firmware::LibraryEntry> entries_;
};

// "0x004000" as the image files write addresses.
QString libraryAddress(unsigned int address);
// Why the update would refuse an image, in a few words, for the list.
QString libraryProblem(const vestrel::firmware::ImageProblem& problem);
