/*
 * Feeds a table view with either one stove's records, a page at a time, or the whole list of
 * records on no stove. showStove and showUnassigned refill the model inside a reset; after
 * showStove the view calls canFetchMore and fetchMore until records_ holds as many rows as total_
 * counted. The store is only pointed at, so it has to outlive its use here or be dropped with
 * clear.
 */
#include "history/timelinemodel.h"

#include "base/texts.h"
#include "history/store.h"

#include <QBrush>
#include <QColor>
#include <QJsonArray>

namespace vestrel::history {

bool hasAlarms(const Record& r)
{
    return r.kind == QLatin1String(kind::recording)
           && !r.body.value(QStringLiteral("alarms")).toArray().isEmpty();
}

QString kindText(const Record& r)
{
    if (r.kind == QLatin1String(kind::visit))
        return text(651);
    if (r.kind == QLatin1String(kind::backup))
        return text(630);
    if (r.kind == QLatin1String(kind::journal))
        return text(918);
    if (r.kind == QLatin1String(kind::firmware))
        return text(919);
    if (r.kind == QLatin1String(kind::recording))
        return text(hasAlarms(r) ? 921 : 920);
    if (r.kind == QLatin1String(kind::stove))
        return text(922);
    // A kind not listed above is shown by its stored name rather than left blank.
    return r.kind;
}

QString shownTime(const QDateTime& t)
{
    return t.isValid() ? t.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : QString();
}

TimelineModel::TimelineModel(QObject* parent) : QAbstractTableModel(parent) {}

void TimelineModel::showStove(Store* store, const QString& serial, const QString& model)
{
    beginResetModel();
    store_ = store;
    serial_ = serial;
    model_ = model;
    unassigned_ = false;
    records_.clear();
    total_ = store ? store->recordCount(serial, model) : 0;
    // Without a store the model stays empty with total_ at 0, which also keeps canFetchMore false.
    if (store)
        records_ = store->timeline(serial, model, pageSize, 0);
    endResetModel();
}

void TimelineModel::showUnassigned(Store* store)
{
    beginResetModel();
    store_ = store;
    serial_.clear();
    model_.clear();
    unassigned_ = true;
    records_ = store ? store->unassigned() : QList<Record>();
    total_ = int(records_.size());
    endResetModel();
}

void TimelineModel::clear()
{
    beginResetModel();
    store_ = nullptr;
    serial_.clear();
    model_.clear();
    unassigned_ = false;
    records_.clear();
    total_ = 0;
    endResetModel();
}

const Record* TimelineModel::recordAt(int row) const
{
    // The pointer goes into records_, so a reset or the append in fetchMore can leave it dangling:
    // use it at once and don't keep it.
    return row >= 0 && row < records_.size() ? &records_[row] : nullptr;
}

int TimelineModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(records_.size());
}

int TimelineModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant TimelineModel::data(const QModelIndex& index, int role) const
{
    const Record* r = recordAt(index.row());
    if (!r)
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole || role == Qt::AccessibleTextRole) {
        switch (index.column()) {
        case When: return shownTime(r->happened);
        case What: return kindText(*r);
        case Summary:
            // A summary can be long (a customer's whole text): the cell shows its start,
            // the tool tip all of it.
            return role == Qt::DisplayRole && r->summary.size() > 300 ? r->summary.left(300) + QChar(0x2026)
                                                                      : r->summary;
        case Technician: return r->technician;
        case Recorded: return QStringLiteral("%1, %2").arg(r->laptop, shownTime(r->recorded));
        default: return {};
        }
    }
    // The column is not looked at, so the whole row of a recording with alarms gets the colour.
    if (role == Qt::ForegroundRole && hasAlarms(*r))
        return QBrush(QColor(255, 110, 90));
    if (role == Qt::UserRole)
        return r->uuid;
    return {};
}

QVariant TimelineModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case When: return text(415);
    case What: return text(904);
    case Summary: return text(905);
    case Technician: return text(621);
    case Recorded: return text(939);
    default: return {};
    }
}

bool TimelineModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && store_ && !unassigned_ && records_.size() < total_;
}

void TimelineModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    // The rows already read serve as the offset: with 450 records the calls ask from 200 and then
    // from 400, and the second brings 50.
    const QList<Record> more = store_->timeline(serial_, model_, pageSize, int(records_.size()));
    // Taking the held rows as the total makes canFetchMore false; otherwise the view would go on
    // asking for a page that never comes.
    if (more.isEmpty()) {
        total_ = int(records_.size()); // the store holds fewer now than it counted
        return;
    }
    // The last row is inclusive: 200 rows held and 50 more announces 200 to 249. This has to come
    // before records_ grows, as the view relies on the old count until then.
    beginInsertRows(QModelIndex(), int(records_.size()), int(records_.size() + more.size()) - 1);
    records_ += more;
    endInsertRows();
}

} // namespace vestrel::history
