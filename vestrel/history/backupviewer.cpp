/*
 * Builds the whole dialog in the constructor: a heading, a read-only table with one row per backup
 * value, and a Close button. The differences from the factory settings are first gathered into a
 * hash by key, which then supplies the fourth column and decides which rows are coloured.
 */
#include "history/backupviewer.h"

#include "base/texts.h"
#include "history/differences.h"
#include "history/timelinemodel.h"

#include <QDialogButtonBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vestrel::history {

BackupViewer::BackupViewer(const Record& backup, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("backupViewer"));
    setWindowTitle(QStringLiteral("%1 — %2").arg(text(630), backup.fileName));
    resize(640, 560);
    auto* v = new QVBoxLayout(this);
    // One arg() call fills all four places in a single pass, so a "%1" inside a serial or file
    // name stays as it is.
    auto* about = new QLabel(
        QStringLiteral("%1  %2  %3\n%4")
            .arg(backup.serial.left(60), backup.model, shownTime(backup.happened), backup.fileName),
        this);
    // Otherwise QLabel would guess the format and could render markup in the recorded texts.
    about->setTextFormat(Qt::PlainText);
    about->setWordWrap(true);
    v->addWidget(about);
    table_ = new QTableWidget(this);
    table_->setObjectName(QStringLiteral("backupTable"));
    table_->setAccessibleName(text(630));
    table_->setColumnCount(4);
    table_->setHorizontalHeaderLabels({text(436), text(418), text(41), text(916)});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->verticalHeader()->hide();
    table_->setTabKeyNavigation(false);
    QHash<QString, QString> factory;
    // Each difference runs from factory to backup, so before holds the factory value.
    for (const Difference& d : differencesFromFactory(backup))
        factory.insert(d.key, d.before);
    const int modelType = backup.body.value(QStringLiteral("modelType")).toInt();
    // A missing or non-numeric field reads as 0, hence false.
    const bool huba = backup.body.value(QStringLiteral("huba")).toInt() == 1;
    const QList<QPair<QString, QString>> values = backupValues(backup);
    table_->setRowCount(int(values.size()));
    for (int row = 0; row < values.size(); ++row) {
        const auto& [key, value] = values[row];
        const QStringList cells{key, parameterName(modelType, key, huba), value, factory.value(key)};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // Tests for the key, not the text, so an empty factory value still colours the row.
            if (factory.contains(key))
                item->setForeground(QColor(255, 179, 0));
            table_->setItem(row, c, item);
        }
    }
    table_->resizeColumnsToContents();
    table_->horizontalHeader()->setStretchLastSection(true);
    v->addWidget(table_, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    v->addWidget(buttons);
}

} // namespace vestrel::history
