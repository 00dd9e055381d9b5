#include "shell/adminpage.h"

#include "base/boardnames.h"
#include "base/programstate.h"
#include "base/settingskeys.h"
#include "base/texts.h"
#include "common/formwidgets.h"
#include "parameters/reasonfield.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsView>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

using namespace vestrel;

namespace {

// The board configurations the administrator panel offers (text and item data alike).
const char* const boardConfigurations[] = {"Solis", "Display 2x16 Unda/Vento", "Touch Screen Unda/Vento"};

} // namespace

void AuthenticationForm::build(QWidget* p)
{
    page = p;
    auto* v = new QVBoxLayout(page);
    v->addWidget(logoView(page, "logoView_3", QSize(320, 80)), 0, Qt::AlignHCenter);
    v->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    // The administrator's key in front of the field says what it asks for, in every
    // language.
    auto* key = named<QLabel>(page, "pswdKeyLabel");
    key->setPixmap(resourcePixmap("admin.png").scaled(40, 40, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    row->addWidget(key);
    pswdLineEdit = named<QLineEdit>(page, "pswdLineEdit");
    pswdLineEdit->setEchoMode(QLineEdit::Password);
    pswdLineEdit->setFont(QFont(QStringLiteral("Arial"), 16));
    pswdLineEdit->setLayoutDirection(Qt::RightToLeft);
    pswdLineEdit->setMinimumWidth(260);
    pswdLineEdit->setMaxLength(256);
    row->addWidget(pswdLineEdit);
    authConfirmToolButton = named<QToolButton>(page, "authConfirmToolButton");
    authConfirmToolButton->setText(QStringLiteral("OK"));
    authConfirmToolButton->setMinimumSize(56, 40);
    authConfirmToolButton->setFocusPolicy(Qt::TabFocus);
    row->addWidget(authConfirmToolButton);
    authCancelToolButton = toolButton(page, "authCancelToolButton", "esc.png", 40);
    row->addWidget(authCancelToolButton);
    row->addStretch(1);
    v->addLayout(row);
    // Says that the last password was wrong, until the next try.
    wrongLabel = named<QLabel>(page, "pswdWrongLabel");
    wrongLabel->setAlignment(Qt::AlignCenter);
    wrongLabel->setStyleSheet(QStringLiteral("color: rgb(255, 33, 0);"));
    v->addWidget(wrongLabel);
    QObject::connect(pswdLineEdit, &QLineEdit::textEdited, wrongLabel, &QLabel::clear);
    v->addStretch(2);
}

void AdminForm::build(QWidget* p)
{
    page = p;
    auto* v = new QVBoxLayout(page);
    auto* top = new QHBoxLayout;
    top->addWidget(logoView(page, "logoViewConfigurationBoard", QSize(240, 60)));
    top->addStretch(1);
    modelComboBox = named<QComboBox>(page, "modelComboBox");
    modelComboBox->setMinimumWidth(240);
    modelComboBox->setStyleSheet(comboStyle());
    top->addWidget(modelComboBox);
    top->addStretch(1);
    homeBAdmin = toolButton(page, "homeBAdmin", "esc.png", barIconSize);
    top->addWidget(homeBAdmin);
    v->addLayout(top);

    auto* groups = new QHBoxLayout;
    parDefGroupBox = named<QGroupBox>(page, "parDefGroupBox");
    {
        auto* g = new QHBoxLayout(parDefGroupBox);
        defaultButton = toolButton(parDefGroupBox, "defaultButton", "backup.png", barIconSize,
            Qt::ToolButtonTextUnderIcon);
        defaultButton->setText(QStringLiteral("Default"));
        g->addWidget(defaultButton);
        confirmationParDefLabel = named<QLabel>(parDefGroupBox, "confirmationParDefLabel");
        confirmationParDefLabel->setFixedSize(48, 48);
        confirmationParDefLabel->setScaledContents(true);
        g->addWidget(confirmationParDefLabel);
        g->addStretch(1);
    }
    groups->addWidget(parDefGroupBox, 1);
    firmware.build(page);
    groups->addWidget(firmware.updateFWGroupBox, 3); // with the firmware library
    v->addSpacing(10);
    v->addLayout(groups);
    // What each action does, said before it is started.
    auto* explained = new QHBoxLayout;
    parDefExplanation = named<QLabel>(page, "parDefExplanation");
    firmwareExplanation = named<QLabel>(page, "firmwareExplanation");
    for (QLabel* l : {parDefExplanation, firmwareExplanation}) {
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    }
    explained->addWidget(parDefExplanation, 1);
    explained->addWidget(firmwareExplanation, 3);
    v->addLayout(explained);
    // The session's reason, recorded with the reset and the firmware update as well.
    auto* reason = new QHBoxLayout;
    reason->addWidget(new vestrel::ReasonField(page), 1);
    reason->addStretch(2);
    v->addLayout(reason);
    v->addStretch(1);
}

bool AdminPage::checkPassword()
{
    const bool right = settings::matchesStoredPassword(authentication_.pswdLineEdit->text());
    authentication_.pswdLineEdit->clear();
    authentication_.wrongLabel->setText(right ? QString() : text(1110));
    if (!right)
        return false;
    form_.firmware.eepromCheckBox->setChecked(false);
    clearStatus();
    fillModelComboBox();
    return true;
}

void AdminPage::fillModelComboBox()
{
    // The identified board is preselected; what is stored changes only when the user
    // picks.
    const QString stored =
        preselectedConfiguration(settings::readText(settings::updateFwLastBoard,
                                     QString::fromLatin1(settings::defaultUpdateFwLastBoard)),
            modelType.load());
    QComboBox* models = form_.modelComboBox;
    models->clear();
    int match = -1;
    for (int i = 0; i < 3; ++i)
        if (stored == QLatin1String(boardConfigurations[i]))
            match = i;
    // A stored value that names none of the configurations (an older or damaged store)
    // is treated like no choice at all, so no action runs for an unknown board.
    if (match < 0)
        models->addItem(text(230), QString());
    for (const char* config : boardConfigurations)
        models->addItem(QString::fromLatin1(config), QString::fromLatin1(config));
    models->setCurrentIndex(match < 0 ? 0 : match);
    form_.defaultButton->setEnabled(match == 0);
    form_.firmware.firmwareUpdateButton->setEnabled(match >= 0);
}

void AdminPage::chooseModel()
{
    const QString config = chosenConfiguration();
    form_.defaultButton->setEnabled(config == QLatin1String("Solis"));
    form_.firmware.firmwareUpdateButton->setEnabled(!config.isEmpty());
}

// With nothing selected the data is an invalid QVariant, which also turns into an empty string, so
// callers see the same result as for the prompt.
QString AdminPage::chosenConfiguration() const { return form_.modelComboBox->currentData().toString(); }

// The item data is the configuration's name; the prompt entry has none, so picking it
// stores no configuration instead of the prompt's translated text.
void AdminPage::storeChoice() { settings::write(settings::updateFwLastBoard, chosenConfiguration()); }

// Also empties the firmware file field, so a file chosen earlier does not remain for the next
// update.
void AdminPage::clearStatus()
{
    form_.confirmationParDefLabel->clear();
    form_.firmware.confirmationUpdateFWLabel->clear();
    form_.firmware.motFileLineEdit->clear();
}

void AdminPage::applyTexts()
{
    authentication_.pswdLineEdit->setAccessibleName(text(1038));
    form_.modelComboBox->setAccessibleName(text(96));
    form_.firmware.warningLabel->setText(text(229));
    form_.firmware.firmwareUpdateButton->setText(text(31));
    form_.firmware.eepromCheckBox->setText(text(30));
    form_.firmware.writeErrorLabel->setText(text(257));
    form_.parDefExplanation->setText(text(1125));
    form_.firmwareExplanation->setText(text(1126));
    // The prompt entry of the board list follows the language.
    QComboBox* models = form_.modelComboBox;
    if (models->count() > 0 && models->itemData(0).toString().isEmpty())
        models->setItemText(0, text(230));
}
