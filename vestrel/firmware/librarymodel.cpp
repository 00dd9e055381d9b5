/*
 * Serves described image files to Qt views as a flat, read-only table that keeps its own list of
 * entries. Batches go in through append(), whose begin and end calls tell attached views which
 * rows are new. Views then ask data() for one cell and role at a time, and it formats text or
 * returns a sortable value straight from the entry. A refused image stays in the table, with its
 * problem shown in place of its figures.
 */
#include "firmware/librarymodel.h"

#include "base/texts.h"

#include <QBrush>
#include <QColor>
#include <QFileInfo>
#include <QLocale>

using vestrel::text;
using namespace vestrel::firmware;

// Pads to at least six digits, so 0x4000 becomes "0x004000". Only the digits are upper-cased; the
// prefix is added outside that call.
QString libraryAddress(unsigned int address)
{
    return QStringLiteral("0x") + QString::number(address, 16).toUpper().rightJustified(6, QLatin1Char('0'));
}

QString libraryProblem(const ImageProblem& problem)
{
    switch (problem.kind) {
    case ImageProblem::Unreadable: return text(566);
    case ImageProblem::TooLarge: return text(567);
    case ImageProblem::MissingHeader: return text(568);
    case ImageProblem::MissingEnd: return text(569);
    case ImageProblem::NoData: return text(570);
    // The kinds left are the four faults of a single record (count, address, digits, checksum),
    // whose text also takes the line number.
    default: return text(571).arg(problem.line);
    }
}

void LibraryModel::clear()
{
    beginResetModel();
    entries_.clear();
    endResetModel();
}

void LibraryModel::append(const QList<LibraryEntry>& entries)
{
    // An empty batch would give a last row before the first one, which beginInsertRows does not
    // accept.
    if (entries.isEmpty())
        return;
    // Both row numbers are inclusive: with 3 rows present and a batch of 2, rows 3 to 4 are
    // announced.
    beginInsertRows({}, int(entries_.size()), int(entries_.size() + entries.size() - 1));
    entries_ += entries;
    endInsertRows();
}

void LibraryModel::retranslate() { emit headerDataChanged(Qt::Horizontal, 0, Columns - 1); }

int LibraryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(entries_.size());
}

int LibraryModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Columns; }

QVariant LibraryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= entries_.size())
        return {};
    const LibraryEntry& e = entries_[index.row()];
    if (role == PathRole)
        return e.path;
    if (role == Qt::ToolTipRole)
        return e.problem ? text(564).arg(libraryProblem(*e.problem)) : e.path;
    if (role == Qt::ForegroundRole && e.problem)
        return QBrush(QColor(255, 179, 0));
    const bool sorting = role == SortRole;
    if (role != Qt::DisplayRole && !sorting)
        return {};
    const QLocale locale;
    const auto info = [&](QString BackupInfo::*field) { return e.info ? (*e.info).*field : QString(); };
    switch (index.column()) {
    case File: return QFileInfo(e.path).fileName();
    case Size: return sorting ? QVariant(e.size) : QVariant(locale.toString(e.size));
    case DataBytes:
        // As a sort value, -1 puts refused images below every real byte count; as text, the reason
        // takes the number's place.
        if (e.problem)
            return sorting ? QVariant(-1) : QVariant(text(564).arg(libraryProblem(*e.problem)));
        return sorting ? QVariant(e.dataBytes) : QVariant(locale.toString(e.dataBytes));
    case Addresses:
        if (e.problem)
            return sorting ? QVariant(-1) : QVariant();
        // The end of the range is exclusive, so the text shows one less: 16 bytes at 0x4000 read
        // "0x004000 - 0x00400F".
        return sorting ? QVariant(qint64(e.range.start))
                       : QVariant(QStringLiteral("%1 - %2").arg(libraryAddress(e.range.start),
                           libraryAddress(e.range.end - 1)));
    case Crc:
        if (e.problem)
            return {};
        // Fixed width and upper case make plain text order equal to numeric order, so sorting
        // needs no separate value.
        return QString::number(e.crc, 16).toUpper().rightJustified(8, QLatin1Char('0'));
    case Date:
        return sorting ? QVariant(e.modified)
                       : QVariant(e.modified.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    case Configuration: return info(&BackupInfo::configuration);
    case Model: return info(&BackupInfo::model);
    case Firmware: return info(&BackupInfo::firmware);
    case Revision: return info(&BackupInfo::revision);
    default: return {};
    }
}

QVariant LibraryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= Columns)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Header texts are numbered consecutively in the order of Column, from 553 for File to 562 for
    // Revision; a column that moves needs its text moved too.
    return text(553 + section);
}
