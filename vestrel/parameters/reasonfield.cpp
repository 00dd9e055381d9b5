/*
 * Shows and edits the one reason the session holds. Typing goes straight into sessionReason(), and
 * refresh() reads it back, so a field picks up what was typed in another one the next time it is
 * shown or refreshed. No copy is kept here beside the text in the box.
 */
#include "parameters/reasonfield.h"

#include "base/texts.h"
#include "parameters/changereason.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

namespace vestrel {

ReasonField::ReasonField(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("reasonField"));
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(4);
    label_ = new QLabel(this);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("changeReasonEdit"));
    edit_->setMaxLength(reasonMaxLength);
    edit_->setClearButtonEnabled(true);
    edit_->setMinimumWidth(160);
    label_->setBuddy(edit_);
    h->addWidget(label_);
    h->addWidget(edit_, 1);
    // textEdited comes from the user's typing only, not from setText(), so the refill in refresh()
    // never writes back to the session.
    connect(edit_, &QLineEdit::textEdited, this, [](const QString& t) { sessionReason().setTyped(t); });
    applyTexts();
    refresh();
}

void ReasonField::applyTexts()
{
    label_->setText(text(980));
    edit_->setPlaceholderText(text(981));
    edit_->setAccessibleName(text(980));
    // The tool tip is put together in refresh(), so new texts need it too.
    refresh();
}

void ReasonField::refresh()
{
    const SessionReason& reason = sessionReason();
    const QSignalBlocker blocker(edit_);
    edit_->setReadOnly(reason.visiting());
    edit_->setText(reason.current());
    edit_->setToolTip(reason.visiting() ? QStringLiteral("%1\n%2").arg(text(982), text(983)) : text(982));
}

void ReasonField::showEvent(QShowEvent* event)
{
    applyTexts(); // the language may have changed while it was hidden
    QWidget::showEvent(event);
}

} // namespace vestrel
