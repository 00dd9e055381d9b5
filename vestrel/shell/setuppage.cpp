/*
 * Lays out the setup form and keeps it in step with the stored settings. The build step has to run
 * first, because the other methods use its widgets unchecked and take the page as the context of
 * their connections. A choice goes straight from its field to the settings, and a new language is
 * loaded on the way. The item data of the port list's current entry ties the port parts together:
 * it tells whether the entry is a network server, decides whether the server fields show, and
 * takes the edited server back. Folder watching relists the ports when devices come or go.
 */
#include "shell/setuppage.h"

#include "base/boardnames.h"
#include "base/folders.h"
#include "base/languagefile.h"
#include "base/netline.h"
#include "base/qttranslation.h"
#include "base/settingskeys.h"
#include "base/texts.h"
#include "common/formwidgets.h"
#include "common/looks.h"
#include "shell/connection.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFormLayout>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace vestrel;

void SetupForm::build(QWidget* p)
{
    page = p;
    auto* v = new QVBoxLayout(page);
    v->addWidget(logoView(page, "logoView", QSize(320, 80)), 0, Qt::AlignHCenter);
    v->addStretch(1);
    // Kept in the form as well, because the server row is shown and hidden later and the note
    // about the ports is added as a further row.
    auto* form = fields = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setHorizontalSpacing(20);
    form->setVerticalSpacing(14);
    comComboBox = named<QComboBox>(page, "comComboBox");
    baudRateComboBox = named<QComboBox>(page, "baudRateComboBox");
    // The stored speed is looked up by its text, so these entries must read exactly as the plain
    // number does.
    baudRateComboBox->addItems({QStringLiteral("9600"), QStringLiteral("19200"), QStringLiteral("38400")});
    delaySpinBox = named<QSpinBox>(page, "delaySpinBox");
    // The range comes before the value: a spin box starts out with 0 to 99 and cuts a value to the
    // range it has at that moment.
    delaySpinBox->setRange(settings::minimumDelay, settings::maximumDelay);
    delaySpinBox->setSingleStep(10);
    delaySpinBox->setValue(20);
    delaySpinBox->setStyleSheet(QStringLiteral("color: rgb(0, 255, 0);"));
    languageComboBox = named<QComboBox>(page, "languageComboBox");
    for (QWidget* w : {static_cast<QWidget*>(comComboBox), static_cast<QWidget*>(baudRateComboBox),
             static_cast<QWidget*>(delaySpinBox), static_cast<QWidget*>(languageComboBox)})
        w->setMinimumWidth(180);
    for (QComboBox* box : {comComboBox, baudRateComboBox, languageComboBox})
        box->setStyleSheet(comboStyle());
    languageLabel = named<QLabel>(page, "languageLabel");
    languageLabel->setPixmap(
        resourcePixmap("language.png").scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    comLabel = named<QLabel>(page, "comLabel");
    form->addRow(comLabel, comComboBox);
    serverFields = named<QWidget>(page, "serverFields");
    auto* server = new QHBoxLayout(serverFields);
    server->setContentsMargins(0, 0, 0, 0);
    serverHostEdit = named<QLineEdit>(serverFields, "serverHostEdit");
    serverHostEdit->setMinimumWidth(130);
    serverPortSpinBox = named<QSpinBox>(serverFields, "serverPortSpinBox");
    serverPortSpinBox->setRange(1, 65535);
    serverPortSpinBox->setValue(defaultNetworkLinePort);
    for (QWidget* w : {static_cast<QWidget*>(serverHostEdit), static_cast<QWidget*>(serverPortSpinBox)})
        w->setStyleSheet(QStringLiteral("color: rgb(0, 255, 0);"));
    server->addWidget(serverHostEdit, 1);
    server->addWidget(new QLabel(QStringLiteral(":"), serverFields));
    server->addWidget(serverPortSpinBox);
    serverLabel = named<QLabel>(page, "serverLabel");
    form->addRow(serverLabel, serverFields);
    // Hides the label together with the fields; the row appears once the port list stands on a
    // network entry.
    form->setRowVisible(serverFields, false);
    baudRateLabel = named<QLabel>(page, "baudRateLabel");
    form->addRow(baudRateLabel, baudRateComboBox);
    delayLabel = named<QLabel>(page, "delayLabel");
    form->addRow(delayLabel, delaySpinBox);
    form->addRow(languageLabel, languageComboBox);
    textSizeLabel = named<QLabel>(page, "textSizeLabel");
    textSizeComboBox = named<QComboBox>(page, "textSizeComboBox");
    // The number goes along as item data, so that 100 reads "100 %" on screen but is found and
    // stored as 100.
    for (int p : textPercents)
        textSizeComboBox->addItem(QStringLiteral("%1 %").arg(p), p);
    lookLabel = named<QLabel>(page, "lookLabel");
    lookComboBox = named<QComboBox>(page, "lookComboBox");
    // The captions stay empty until applyTexts() fills them by index, so Dark must remain entry 0
    // and Light entry 1. The look's name in the item data is what gets stored.
    lookComboBox->addItem(QString(), lookName(Look::Dark));
    lookComboBox->addItem(QString(), lookName(Look::Light));
    for (QComboBox* box : {textSizeComboBox, lookComboBox}) {
        box->setMinimumWidth(180);
        box->setStyleSheet(comboStyle());
    }
    form->addRow(textSizeLabel, textSizeComboBox);
    form->addRow(lookLabel, lookComboBox);
    // A screen reader reads each box with its caption.
    for (QLabel* l :
        {comLabel, serverLabel, baudRateLabel, delayLabel, languageLabel, textSizeLabel, lookLabel}) {
        // Works only after the rows are added: the label's row is looked up and the field of that
        // row becomes its buddy. A label that is in no row leaves the row at -1, for which there
        // is no field item.
        int row = -1;
        QFormLayout::ItemRole role;
        form->getWidgetPosition(l, &row, &role);
        if (QLayoutItem* field = form->itemAt(row, QFormLayout::FieldRole))
            l->setBuddy(field->widget());
    }
    auto* centre = new QHBoxLayout;
    centre->addStretch(1);
    centre->addLayout(form);
    centre->addStretch(1);
    v->addLayout(centre);
    // Twice the stretch above the form, so about a third of the spare height lies over it and two
    // thirds below.
    v->addStretch(2);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    homeBSetup = toolButton(page, "homeBSetup", "esc.png", barIconSize, Qt::ToolButtonTextUnderIcon);
    bottom->addWidget(homeBSetup);
    v->addLayout(bottom);
}

void SetupPage::selectStoredSettings()
{
    form_.comComboBox->setCurrentIndex(
        form_.comComboBox->findText(portName(settings::readInt(settings::com, settings::defaultCom)),
            Qt::MatchExactly | Qt::MatchCaseSensitive));
    // A stored speed that is not offered, such as 57600, is not found; the index is then -1 and
    // nothing is selected. The same holds for a port missing from the list above.
    form_.baudRateComboBox->setCurrentIndex(form_.baudRateComboBox->findText(
        QString::number(settings::readInt(settings::baudRate, settings::defaultBaudRate)),
        Qt::MatchExactly | Qt::MatchCaseSensitive));
    // Setting the spin box writes its (clamped) value back through the window's
    // writeProgramSettings only when it changes; keep the stored value as it is.
    const QSignalBlocker block(form_.delaySpinBox);
    form_.delaySpinBox->setValue(settings::readDelay());
    form_.textSizeComboBox->setCurrentIndex(
        form_.textSizeComboBox->findData(textPercentFrom(settings::readText(settings::textSize, QString()))));
    form_.lookComboBox->setCurrentIndex(
        form_.lookComboBox->findData(lookName(lookFrom(settings::readText(settings::look, QString())))));
}

void SetupPage::connectLooks()
{
    // Either box runs this, and it reads both, because the look and the text size are applied
    // together.
    const auto chosen = [this] {
        const int percent = form_.textSizeComboBox->currentData().toInt();
        const Look look = lookFrom(form_.lookComboBox->currentData().toString());
        settings::write(settings::textSize, percent);
        settings::write(settings::look, lookName(look));
        applyLooks(look, percent);
    };
    // The activated signal comes from the user's choice only, so selecting the stored values from
    // code neither writes the settings nor applies the looks again.
    QObject::connect(form_.textSizeComboBox, &QComboBox::activated, form_.page, chosen);
    QObject::connect(form_.lookComboBox, &QComboBox::activated, form_.page, chosen);
}

void SetupPage::buildLanguageList()
{
    QComboBox* languages = form_.languageComboBox;
    languages->clear();
    languages->addItems(availableLanguages());
    // Selected last, since filling an empty combo box can make its first entry current. A stored
    // language that is not in the list leaves none selected.
    languages->setCurrentIndex(languages->findText(
        settings::readText(settings::language, QString::fromLatin1(settings::defaultLanguage)),
        Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void SetupPage::applyTexts()
{
    form_.comLabel->setText(QStringLiteral("COM"));
    form_.baudRateLabel->setText(text(48).toUpper());
    form_.delayLabel->setText(text(51));
    form_.homeBSetup->setText(text(50).toUpper());
    form_.serverLabel->setText(text(881));
    // The label shows a picture, so its text is given to screen readers only.
    form_.languageLabel->setAccessibleName(text(1034));
    form_.languageComboBox->setAccessibleName(text(1034));
    form_.textSizeLabel->setText(text(1020));
    form_.lookLabel->setText(text(1021));
    form_.lookComboBox->setItemText(0, text(1022));
    form_.lookComboBox->setItemText(1, text(1023));
    for (QWidget* w :
        {static_cast<QWidget*>(form_.serverHostEdit), static_cast<QWidget*>(form_.serverPortSpinBox)})
        w->setToolTip(text(883));
}

void SetupPage::connectServerFields()
{
    // Comes on Enter or when the field loses the focus, so a half-typed host is not stored. The
    // check for the chosen entry matters because storeServer() writes into the current entry,
    // which might otherwise be a local port.
    QObject::connect(form_.serverHostEdit, &QLineEdit::editingFinished, form_.page, [this] {
        if (serverChosen())
            storeServer();
    });
    // Unlike the host, the port is stored at each change of value: typing 4001 into the emptied
    // box gives 4, 40, 400 and 4001.
    QObject::connect(form_.serverPortSpinBox, &QSpinBox::valueChanged, form_.page, [this] {
        if (serverChosen())
            storeServer();
    });
    QObject::connect(form_.comComboBox, &QComboBox::currentIndexChanged, form_.page,
        [this] { showServerFields(); });
}

bool SetupPage::serverChosen() const
{
    const QComboBox* box = form_.comComboBox;
    // With nothing selected the index is -1; an entry without data under this role reads as false
    // too.
    return box->currentIndex() >= 0 && box->currentData(BoardConnection::networkRole).toBool();
}

void SetupPage::showServerFields()
{
    const bool chosen = serverChosen();
    // Filled only while the host is empty, so that what the user typed is not overwritten by the
    // entry's older server.
    if (chosen && form_.serverHostEdit->text().isEmpty()) {
        // The server of the entry (the one chosen, or used last) fills the fields.
        const NetworkLine line = parseNetworkLine(
            form_.comComboBox->currentData(BoardConnection::deviceRole).toString());
        if (line.valid) {
            // Without the blocker the new port value would run storeServer() while the fields are
            // only being filled. The host edit needs none, as setting its text from code does not
            // emit editingFinished.
            const QSignalBlocker quiet(form_.serverPortSpinBox);
            form_.serverHostEdit->setText(line.host);
            form_.serverPortSpinBox->setValue(line.port);
        }
    }
    form_.fields->setRowVisible(form_.serverFields, chosen);
}

void SetupPage::storeServer()
{
    const QString device = networkLineDevice(form_.serverHostEdit->text(), form_.serverPortSpinBox->value());
    // No device could be made of the fields: the settings and the entry stay as they were, and the
    // cursor goes to the host.
    if (device.isEmpty()) {
        form_.serverHostEdit->setFocus();
        return;
    }
    QComboBox* box = form_.comComboBox;
    // The entry carries the device too, so that later reads of the list find the server just
    // stored.
    box->setItemData(box->currentIndex(), device, BoardConnection::deviceRole);
    box->setItemData(box->currentIndex(), device, Qt::ToolTipRole);
    settings::write(settings::com, box->currentData(BoardConnection::portRole).toInt());
    settings::write(settings::comDevice, device);
    // Kept apart from the device in use: choosing a local port in store() replaces comDevice but
    // leaves this one, so the last server is not lost.
    settings::write(settings::networkServer, device);
}

void SetupPage::followPorts(std::function<void()> relist)
{
    // A later call replaces the callback, while the watcher and timer are made once and belong to
    // the page.
    relist_ = std::move(relist);
    if (!watcher_) {
        watcher_ = new QFileSystemWatcher(form_.page);
        // Several changes come together when an adapter appears (its node, its links,
        // then its permissions): the list is rebuilt once they have settled.
        settle_ = new QTimer(form_.page);
        settle_->setSingleShot(true);
        settle_->setInterval(300);
        // Each change starts the 300 ms anew: changes at 0, 100 and 250 ms lead to one relisting,
        // at about 550 ms.
        QObject::connect(watcher_, &QFileSystemWatcher::directoryChanged, settle_,
            qOverload<>(&QTimer::start));
        QObject::connect(settle_, &QTimer::timeout, settle_, [this] {
            if (relist_)
                relist_();
            watchPortFolders(); // /dev/serial/by-id comes with the first adapter
        });
    }
    watchPortFolders();
}

void SetupPage::stopFollowingPorts()
{
    // Clearing the callback also turns watchPortFolders() into a no-op. The watcher and timer stay
    // for the next followPorts(), and stopping the timer drops a relisting still pending.
    relist_ = nullptr;
    if (watcher_ && !watcher_->directories().isEmpty())
        watcher_->removePaths(watcher_->directories());
    if (settle_)
        settle_->stop();
}

// May be called again at any time, and adds only what is not yet watched. It has to be, because
// the watcher lets go of a folder that is deleted and a folder that returns must be added anew.
void SetupPage::watchPortFolders()
{
    if (!watcher_ || !relist_)
        return;
    // Where the ports' devices and the adapters' own names live: /dev, /dev/serial/by-id
    // once it exists, and the folders of devices given for a port (FXCOMM_COM<n>).
    QStringList folders{QStringLiteral("/dev"), QStringLiteral("/dev/serial/by-id")};
    // Ports count from 0, so 2 stands for COM3. The folder is taken, not the device, because a
    // device that is absent can only be noticed by its folder changing; many ports share one,
    // hence the removal of duplicates.
    for (int n = 0; n < 16; ++n)
        folders << QFileInfo(portDevice(n)).absolutePath();
    const QString chosen = settings::readText(settings::comDevice, QString());
    if (!chosen.isEmpty())
        folders << QFileInfo(chosen).absolutePath();
    folders.removeDuplicates();
    QStringList add;
    for (const QString& f : std::as_const(folders))
        if (QFileInfo(f).isDir() && !watcher_->directories().contains(f))
            add << f;
    if (!add.isEmpty())
        watcher_->addPaths(add);
}

void SetupPage::showPortProblems(const QStringList& problems)
{
    // A reference to the form's pointer, so the label made below is kept and reused at the next
    // call.
    QLabel*& note = form_.portAccessLabel;
    if (!note) {
        note = named<QLabel>(form_.page, "portAccessLabel");
        note->setWordWrap(true);
        note->setStyleSheet(QStringLiteral("color: rgb(255, 179, 0);"));
        form_.fields->addRow(note);
    }
    note->setText(problems.join(QLatin1Char('\n')));
    note->setVisible(!problems.isEmpty());
    // A rebuilt list can end on the same index, which emits no change signal, so the server fields
    // are brought up to date here as well.
    showServerFields();
}

bool SetupPage::store(const QObject* from, const QString& value)
{
    if (from == form_.comComboBox) {
        // A port of the list, or an adapter by its own name (its device with it), or the
        // network serial server of the fields below the list.
        QComboBox* box = form_.comComboBox;
        // The value is the entry's text; its position gives access to the data behind it. It is -1
        // when the text is not in the list.
        const int i = box->findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive);
        // A network entry is stored from the fields, which showServerFields() fills first when the
        // host is empty.
        if (i >= 0 && box->itemData(i, BoardConnection::networkRole).toBool()) {
            showServerFields();
            storeServer();
            return false;
        }
        const QVariant port = i >= 0 ? box->itemData(i, Qt::UserRole) : QVariant();
        // Without a number in the entry, it is derived from the name.
        settings::write(settings::com, port.isValid() ? port.toInt() : portNumberFromName(value));
        // Written even when empty, so that the device of an earlier choice does not stay behind
        // with the new port.
        settings::write(settings::comDevice,
            i >= 0 ? box->itemData(i, Qt::UserRole + 1).toString() : QString());
    } else if (from == form_.baudRateComboBox) {
        settings::write(settings::baudRate, value.toInt());
    } else if (from == form_.delaySpinBox) {
        settings::write(settings::delay, value.toInt());
    } else if (from == form_.languageComboBox) {
        // Stored before loading, so the choice stands even when its file cannot be read.
        settings::write(settings::language, value);
        loadLanguage(value); // a failed load keeps the texts in use
        useQtTranslation(value);
        // Has to precede the loop, in which windows without a locale of their own take up the
        // default again and pass it on to their children.
        useNumberFormat(value);
        // The widgets made before follow the new format too (the value boxes).
        for (QWidget* w : QApplication::topLevelWidgets())
            if (!w->testAttribute(Qt::WA_SetLocale))
                w->unsetLocale();
        return true;
    }
    return false;
}
