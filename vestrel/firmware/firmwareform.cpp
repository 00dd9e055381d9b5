/*
 * Creates the widgets of the firmware update group and lays them out in one grid of four columns,
 * from the update button at the top to the warning at the bottom. Nothing is connected to signals
 * here: FirmwareUpdate takes the filled form, puts its model on the table and reacts to the
 * clicks. Its constructor uses these pointers at once, so build() has to run before a
 * FirmwareUpdate is made with the form.
 */
#include "firmware/firmwareform.h"

#include "common/formwidgets.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QTableView>
#include <QToolButton>

using namespace vestrel;

namespace {

// The update's picture with a turning-back arrow in its corner: putting back what was
// there before.
QIcon restoreIcon()
{
    QPixmap picture = resourceIcon("updatefw.png").pixmap(64, 64);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(255, 179, 0));
    // The disc gets no outline. Text is drawn with the pen too, so a pen has to be set again
    // before the arrow.
    p.setPen(Qt::NoPen);
    // 30 + 34 = 64: the disc ends exactly at the right and lower edges of a 64 x 64 picture. The
    // arrow is centred in the same square.
    p.drawEllipse(QRectF(30, 30, 34, 34));
    p.setPen(QColor(0, 0, 0));
    QFont font = p.font();
    font.setPixelSize(28);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRectF(30, 30, 34, 34), Qt::AlignCenter, QString(QChar(0x21BA)));
    return QIcon(picture);
}

} // namespace

void FirmwareForm::build(QWidget* page)
{
    updateFWGroupBox = named<QGroupBox>(page, "updateFWGroupBox");
    auto* g = new QGridLayout(updateFWGroupBox);
    firmwareUpdateButton = toolButton(updateFWGroupBox, "firmwareUpdateButton", "updatefw.png", barIconSize,
        Qt::ToolButtonTextUnderIcon);
    // Spans rows 0 and 1, beside the check box and the difference counter.
    g->addWidget(firmwareUpdateButton, 0, 0, 2, 1);
    eepromCheckBox = named<QCheckBox>(updateFWGroupBox, "eepromCheckBox");
    eepromCheckBox->setStyleSheet(
        QStringLiteral("QCheckBox::indicator { width: 14px; height: 14px;"
                       " border: 1px solid rgb(173, 173, 239); background-color: rgb(20, 20, 30); }\n"
                       "QCheckBox::indicator:checked { background-color: rgb(0, 255, 0); }"));
    g->addWidget(eepromCheckBox, 0, 1, 1, 2);
    confirmationUpdateFWLabel = named<QLabel>(updateFWGroupBox, "confirmationUpdateFWLabel");
    confirmationUpdateFWLabel->setFixedSize(48, 48);
    // A picture of another size is scaled into the 48 x 48 square, and the fixed size keeps the
    // layout still when the picture is cleared.
    confirmationUpdateFWLabel->setScaledContents(true);
    g->addWidget(confirmationUpdateFWLabel, 0, 3, 2, 1);
    writeErrorLabel = named<QLabel>(updateFWGroupBox, "writeErrorLabel");
    g->addWidget(writeErrorLabel, 1, 1);
    writeErrorLcdNumber = named<QLCDNumber>(updateFWGroupBox, "writeErrorLcdNumber");
    writeErrorLcdNumber->setSegmentStyle(QLCDNumber::Flat);
    writeErrorLcdNumber->setStyleSheet(QStringLiteral("color: rgb(255, 179, 0);"));
    writeErrorLcdNumber->setFixedSize(110, 36);
    // Counts up to 999999 fit.
    writeErrorLcdNumber->setDigitCount(6);
    writeErrorLcdNumber->display(0); // no difference yet
    g->addWidget(writeErrorLcdNumber, 1, 2);
    motFileLineEdit = named<QLineEdit>(updateFWGroupBox, "motFileLineEdit");
    // FirmwareUpdate reads this text back as the path to flash, so it changes only from code, not
    // by typing.
    motFileLineEdit->setReadOnly(true);
    motFileLineEdit->setFocusPolicy(Qt::NoFocus);
    g->addWidget(motFileLineEdit, 2, 0, 1, 3);
    otherFileButton = named<QToolButton>(updateFWGroupBox, "otherFileButton");
    g->addWidget(otherFileButton, 2, 3);
    libraryLabel = named<QLabel>(updateFWGroupBox, "libraryLabel");
    g->addWidget(libraryLabel, 3, 0, 1, 4);
    libraryView = named<QTableView>(updateFWGroupBox, "libraryView");
    libraryView->setSelectionBehavior(QAbstractItemView::SelectRows);
    libraryView->setSelectionMode(QAbstractItemView::SingleSelection);
    // Without this, a double click could open a cell editor; here it only chooses the image.
    libraryView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    libraryView->setSortingEnabled(true);
    libraryView->setWordWrap(false);
    libraryView->verticalHeader()->hide();
    // Rows of one height: the view then lays out thousands of them without measuring each.
    libraryView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The row height follows the font: a font 16 pixels high gives rows of 22.
    libraryView->verticalHeader()->setDefaultSectionSize(libraryView->fontMetrics().height() + 6);
    libraryView->horizontalHeader()->setStretchLastSection(true);
    libraryView->setMinimumHeight(120);
    g->addWidget(libraryView, 4, 0, 1, 4);
    restoreBackupButton = named<QToolButton>(updateFWGroupBox, "restoreBackupButton");
    restoreBackupButton->setIcon(restoreIcon()); // not the update's own: another job
    restoreBackupButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    restoreBackupButton->hide(); // until an update has taken a backup
    g->addWidget(restoreBackupButton, 5, 0, 1, 4);
    warningLabel = named<QLabel>(updateFWGroupBox, "warningLabel");
    warningLabel->setWordWrap(true);
    warningLabel->setStyleSheet(QStringLiteral("color: rgb(255, 179, 0);"));
    g->addWidget(warningLabel, 6, 0, 1, 4);
    // Spare height goes to the table in row 4; the other rows keep their own height.
    g->setRowStretch(4, 1);
    g->setColumnStretch(2, 1);
}
