#include "shell/adminpage.h"

#include "common/formwidgets.h"

#include <QComboBox>
#include <QGraphicsView>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

using namespace vestrel;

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
    authConfirmToolButton->setFocusPolicy(Qt::NoFocus);
    row->addWidget(authConfirmToolButton);
    authCancelToolButton = toolButton(page, "authCancelToolButton", "esc.png", 40);
    row->addWidget(authCancelToolButton);
    row->addStretch(1);
    v->addLayout(row);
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
    groups->addWidget(firmware.updateFWGroupBox, 2);
    v->addSpacing(10);
    v->addLayout(groups);
    v->addStretch(1);
}
