/*
 * Builds the parameter rows of one model as stacked pages and moves values between their boxes,
 * the board and parameter files. build has to come first: it fills the lists that are indexed by
 * row position, and until then reading, writing, saving or loading all rows returns at once.
 * Values from the board or a file enter through putValue with the box's signals blocked, while
 * typing goes through userInsertText, which marks the row's Set button. Writes send what the boxes
 * show, are noted in the journal and are reported through prompts_.
 */
#include "parameters/parameterpages.h"
#include "parameters/progress.h"

#include "board/serialthread.h"

#include "board/commands.h"
#include "board/schedules.h"
#include "common/formwidgets.h"
#include "common/shell.h"
#include "parameters/boardparameters.h"
#include "parameters/boardvalues.h"
#include "parameters/factorymarks.h"
#include "parameters/journal.h"
#include "parameters/pagelayout.h"
#include "parameters/parameterfile.h"
#include "parameters/parametertable.h"
#include "common/prompts.h"
#include "common/waitcursor.h"
#include "parameters/parametersform.h"
#include "parameters/placeholderediting.h"
#include "parameters/rowbox.h"
#include "parameters/rowlimits.h"
#include "parameters/safetynet.h"
#include "base/programstate.h"
#include "base/settingskeys.h"
#include "base/texts.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QRadioButton>
#include <QSaveFile>
#include <QStringList>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QToolButton>

#include <cstring>
#include <functional>

using namespace vestrel;

namespace {

using Progress = vestrel::ParameterProgress;
// The longest row name shown whole, in average characters of the page's font.
constexpr int maxNameChars = 36;

} // namespace

// The object owns its default dialogs, and prompts_ points at them until setPrompts names others.
// The change log gets a function instead of the pointer, so it asks for the prompts in force at
// the time of use and follows a later setPrompts.
ParameterPages::ParameterPages(vestrel::Shell& shell, ParametersForm& form, QObject* slotReceiver,
    QObject* parent)
    : QObject(parent), shell_(shell), form_(form), slotReceiver_(slotReceiver),
      dialogs_(std::make_unique<DialogPrompts>()), prompts_(dialogs_.get()),
      log_(std::make_unique<ChangeLog>(shell, [this] { return prompts_; }))
{
}

ParameterPages::~ParameterPages() = default;

// Null goes back to the object's own dialogs, so prompts_ is never null. Other prompts are not
// owned here and have to outlive their use.
void ParameterPages::setPrompts(Prompts* prompts) { prompts_ = prompts ? prompts : dialogs_.get(); }

void ParameterPages::report(int kind, const QString& title, const QString& message)
{
    prompts_->report(shell_.mainWindow(), static_cast<Prompts::Kind>(kind), title, message);
}

// Zero before build, so index checks against it also cover the time when no rows exist.
int ParameterPages::rowCount() const { return boxes_.size(); }

// These accessors return null for an index outside the rows, also before build.
QDoubleSpinBox* ParameterPages::valueBox(int i) const { return boxes_.value(i); }
QToolButton* ParameterPages::showButton(int i) const { return shows_.value(i); }
QToolButton* ParameterPages::setButton(int i) const { return sets_.value(i); }
QLabel* ParameterPages::nameLabel(int i) const { return names_.value(i); }
QLabel* ParameterPages::unitLabel(int i) const { return units_.value(i); }

// The style sheet of the Set button is the only record of a pending edit: any style other than
// savedSetStyle_ means marked. Code that restyles these buttons for another reason would make rows
// look edited.
bool ParameterPages::isMarked(int i) const
{
    return i >= 0 && i < rowCount() && sets_[i]->styleSheet() != savedSetStyle_;
}

bool ParameterPages::hasValue(int i) const
{
    if (i < 0 || i >= rowCount())
        return false;
    // Decided by what the box shows: a typed minimum counts, also while the box still
    // has its "ERR" or "----" for the moment it shows the minimum again.
    const QDoubleSpinBox* box = boxes_[i];
    // A failed read shows "ERR" as both text and placeholder, which is no value. If "0" is typed
    // while the placeholder is still set, the text differs from it and counts, even when 0 is the
    // minimum.
    const QString shown = box->text();
    return !shown.isEmpty() && (box->specialValueText().isEmpty() || shown != box->specialValueText());
}

QList<QWidget*> ParameterPages::pages() const
{
    QList<QWidget*> list;
    for (QGroupBox* b : pageBoxes_)
        list << b;
    return list;
}

// Build

void ParameterPages::build(int modelType)
{
    if (model_ != NoModel || parameterCount(modelType) == 0)
        return; // built once per run, for the first known model
    QGroupBox* group = form_.parametersGB;
    model_ = modelType;
    currentPage_ = 0;

    // A widget can have only one layout, so a group that already has one gets the stack inside a
    // child widget.
    stack_ = new QStackedLayout;
    if (group->layout()) {
        auto* host = new QWidget(group);
        host->setLayout(stack_);
        group->layout()->addWidget(host);
    } else {
        group->setLayout(stack_);
    }

    // The lists are indexed by row position, not by place on a page, and get their full size first
    // because the page layout decides in which order the positions are filled.
    const int n = parameterCount(model_);
    names_.fill(nullptr, n);
    boxes_.fill(nullptr, n);
    units_.fill(nullptr, n);
    shows_.fill(nullptr, n);
    sets_.fill(nullptr, n);
    marks_.fill(nullptr, n);
    offFactory_.fill(false, n);
    factoryPending_.fill(false, n);

    // Gives the event filter its own way into userInsertText: typing the minimum over "ERR" leaves
    // the box's value unchanged, so valueChanged alone would not report that edit.
    auto* placeholderEditing = new PlaceholderEditing([this](QDoubleSpinBox* box) { userInsertText(box); },
        this);
    bool firstSet = true;
    QFont small = group->font();
    small.setPointSize(8);
    const QFontMetrics smallDigits(small);
    QFont markFont = small;
    markFont.setBold(true);
    for (const QList<PageSlot>& pageSlots : pageLayout(model_)) {
        auto* box = new QGroupBox(group);
        auto* grid = new QGridLayout;
        QList<QWidget*> rowWidgets;
        for (const PageSlot& slot : pageSlots) {
            if (slot.position < 0)
                continue;
            const int i = slot.position;
            // Each column group takes five grid columns: name, box, mark with unit, Show and Set.
            // The left group uses columns 0 to 4, the right one 5 to 9.
            const int c = 5 * slot.column;
            names_[i] = new QLabel(box);
            boxes_[i] = new RowValueBox([this, i](const QString& typed) { refuseEntry(i, typed); }, box);
            units_[i] = new QLabel(box);
            shows_[i] = new QToolButton(box);
            sets_[i] = new QToolButton(box);
            // The factory mark: a sign of its own beside the box (not colour alone),
            // always as wide, so that rows do not move when it comes and goes.
            marks_[i] = new QLabel(box);
            marks_[i]->setObjectName(QStringLiteral("factoryMark%1").arg(i));
            marks_[i]->setFont(markFont);
            marks_[i]->setFixedWidth(QFontMetrics(markFont).horizontalAdvance(QChar(0x2260)) + 1);
            marks_[i]->setAlignment(Qt::AlignCenter);
            marks_[i]->setStyleSheet(QStringLiteral("QLabel { color: rgb(255, 128, 0); }"));
            boxes_[i]->setAlignment(Qt::AlignCenter);
            boxes_[i]->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
            boxes_[i]->setButtonSymbols(QAbstractSpinBox::NoButtons);
            // A visible frame: the window's dark style leaves an empty box unseen.
            boxes_[i]->setStyleSheet(
                QStringLiteral("QDoubleSpinBox { border: 1px solid rgb(110, 110, 160); }"));
            // One width for every box, wide enough for "-1000" or "99.9" in the small
            // font of the pages, so they line up.
            boxes_[i]->setMinimumWidth(smallDigits.horizontalAdvance(QStringLiteral("-0000")) + 10);
            boxes_[i]->setObjectName(QStringLiteral("parameterValue%1").arg(i));
            boxes_[i]->installEventFilter(placeholderEditing);
            grid->addWidget(names_[i], slot.row, c, Qt::AlignLeft);
            grid->addWidget(boxes_[i], slot.row, c + 1, Qt::AlignCenter);
            auto* unitCell = new QHBoxLayout;
            unitCell->setSpacing(0);
            unitCell->setContentsMargins(0, 0, 0, 0);
            unitCell->addWidget(marks_[i]);
            unitCell->addWidget(units_[i], 1, Qt::AlignLeft);
            grid->addLayout(unitCell, slot.row, c + 2, Qt::AlignLeft);
            grid->addWidget(shows_[i], slot.row, c + 3, Qt::AlignLeft);
            grid->addWidget(sets_[i], slot.row, c + 4, Qt::AlignLeft);
            rowWidgets << names_[i] << boxes_[i] << units_[i] << shows_[i] << sets_[i] << marks_[i];
            for (QWidget* w : {static_cast<QWidget*>(boxes_[i]), static_cast<QWidget*>(names_[i])}) {
                w->setContextMenuPolicy(Qt::CustomContextMenu);
                QObject::connect(w, &QWidget::customContextMenuRequested, this,
                    [this, i, w](const QPoint& at) { rowMenu(i, w->mapToGlobal(at)); });
            }
            // The slots for Show and Set carry no row number; viewParameter and setParameter find
            // the row by looking up the sending button in these maps.
            showButtonMap_.insert(shows_[i], i);
            setButtonMap_.insert(sets_[i], i);
            // The untouched style of the first Set button serves as the unmarked style of all of
            // them; isMarked and unmark depend on it being taken before any edit.
            if (firstSet) {
                savedSetStyle_ = sets_[i]->styleSheet();
                firstSet = false;
            }
            // Connected by name, so the receiver must have slots with exactly these signatures; a
            // mismatch shows up only at run time. The methods of the same names here take the
            // sending object as an argument instead.
            QObject::connect(boxes_[i], SIGNAL(valueChanged(double)), slotReceiver_, SLOT(userInsertText()));
            QObject::connect(shows_[i], SIGNAL(clicked()), slotReceiver_, SLOT(viewParameter()));
            QObject::connect(sets_[i], SIGNAL(clicked()), slotReceiver_, SLOT(setParameter()));
        }
        grid->setColumnStretch(4, 60);
        // Tight spacing: two columns of long names and their factory marks fit the
        // window's 808 pixels.
        grid->setHorizontalSpacing(1);
        grid->setContentsMargins(2, 4, 2, 4);
        box->setLayout(grid);
        stack_->addWidget(box);
        pageBoxes_ << box;
        pageWidgets_ << rowWidgets;
    }

    if (model_ == Unda || model_ == VentoDuct)
        addDataBankButtons();
    form_.tabBarAfterRows();
    if (form_.factoryFilter)
        QObject::connect(form_.factoryFilter, &QCheckBox::toggled, this, [this] { applyFactoryFilter(); });
    // The key parameters open first when the model has any.
    sheet_ = storedKeySheet(model_);
    if (form_.keySheetFilter) {
        // Ticked before the signal is connected, so no filtering runs yet; applyTexts below ends
        // in refreshFactoryMarks, which applies the filter once every row has its texts.
        form_.keySheetFilter->setChecked(!sheet_.positions.isEmpty());
        QObject::connect(form_.keySheetFilter, &QCheckBox::toggled, this, [this] { applyFactoryFilter(); });
    }
    if (form_.page) {
        // The one-row reset of the row whose box has the focus.
        auto* key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), form_.page);
        key->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(key, &QShortcut::activated, this, [this] {
            // Climbs from the focused widget through its parents, so the shortcut also works when
            // the focus is on a widget inside the box. Without a row box on the way nothing
            // happens.
            for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
                if (const int i = boxes_.indexOf(qobject_cast<QDoubleSpinBox*>(w)); i >= 0) {
                    putFactoryValue(i);
                    return;
                }
        });
    }

    // From the first build on the ordinary variant is in force. The board's extractor
    // management mode is read once; it does not select the variant.
    hubaMode = 0;
    for (int i = 0; i < n; ++i) {
        const ParameterDefinition& d = *parameterAt(model_, i);
        if (d.ordinary == 0) {
            short mode = 0;
            readBoardValue(static_cast<short>(d.kind), static_cast<short>(d.commandNumber), &mode,
                schedules::readAtBuild);
            break;
        }
    }

    // Mode 0 gives every box its decimals and limits and leaves it empty: no value counts as known
    // until it is read, loaded or typed.
    applyTexts(0);
    // Opens at the row pinned first, which need not be on the first page.
    showPage(sheet_.positions.isEmpty() ? 0 : pageOfPosition(model_, sheet_.positions.first()));
}

// Lays the four buttons out two by two: bank 3 gives row 1, column 0. They are appended to banks_
// in bank order, and assignDataBank gets the bank number back from that index, so the order has to
// stay.
void ParameterPages::addDataBankButtons()
{
    auto* grid = new QGridLayout;
    for (int bank = 1; bank <= 4; ++bank) {
        auto* button = new QRadioButton(QStringLiteral("%1 %2").arg(text(227)).arg(bank), form_.page);
        button->setObjectName(QStringLiteral("bank%1Button").arg(bank));
        button->setCheckable(true);
        button->setChecked(false);
        button->setFont(QFont(QStringLiteral("arial"), 8));
        grid->addWidget(button, (bank - 1) / 2, (bank - 1) % 2);
        QObject::connect(button, SIGNAL(clicked()), slotReceiver_, SLOT(assignDataBank()));
        banks_ << button;
    }
    QHBoxLayout* bar = form_.buttonBar;
    const int at = bar->indexOf(form_.memoButton);
    // The grid goes right after the memo button, or to the end of the bar when that button is not
    // in it.
    bar->insertLayout(at < 0 ? bar->count() : at + 1, grid, 0);
}

// Texts

void ParameterPages::applyTexts(int mode)
{
    // Runs again when the language or the variant in force changes, so it has to keep what the
    // user sees. Mode 0 empties every box; any other mode empties only those without text and
    // gives the rest new decimals and limits.
    if (model_ == NoModel)
        return;
    const int genPages = modelConstant(model_, QStringLiteral("GENPARPAGES"));
    const int tecPages = modelConstant(model_, QStringLiteral("TECPARPAGES"));
    for (int p = 0; p < pageBoxes_.size(); ++p) {
        // General pages come first. With 3 of them, page index 1 is titled "2/3" and index 3 is
        // the first technical page.
        const bool general = p < genPages;
        pageBoxes_[p]->setTitle(QStringLiteral("%1 %2/%3")
                                    .arg(text(general ? 55 : 56))
                                    .arg(p % genPages + 1)
                                    .arg(general ? genPages : tecPages));
    }
    const struct {
        QWidget* button;
        int tip;
    } tips[] = {{form_.memoButton, 75}, {form_.viewAllButton, 76}, {form_.setAllButton, 77},
        {form_.writeToFile, 87}, {form_.readFromFile, 88}};
    for (const auto& t : tips)
        t.button->setToolTip(text(t.tip));

    for (int i = 0; i < rowCount(); ++i) {
        const ParameterDefinition& d = *parameterAt(model_, i);
        const RowPresentation p = presentRow(d, activeVariant(d));
        // A long name is cut with an ellipsis, its whole text in the tool tip, so that two
        // columns of rows keep fitting a 1366-pixel screen in any language.
        setElidedText(names_[i], p.name, names_[i]->fontMetrics().averageCharWidth() * maxNameChars,
            p.nameTip);
        units_[i]->setText(p.unit);
        units_[i]->setToolTip(p.unitTip);
        shows_[i]->setText(text(45));
        sets_[i]->setText(text(46));
        QDoubleSpinBox* box = boxes_[i];
        const QSignalBlocker blocker(box); // a refresh is no edit
        if (mode == 0 || box->text().isEmpty()) {
            box->setSpecialValueText(QString());
            box->setDecimals(p.decimals);
            box->setSingleStep(0);
            box->setRange(p.low, p.high);
            // Cleared last, because setting decimals or limits can make the box write its number
            // again.
            box->clear();
        } else {
            if (hasValue(i) && (box->value() < p.low || box->value() > p.high))
                box->setSpecialValueText(QStringLiteral("----"));
            box->setDecimals(p.decimals);
            box->setSingleStep(0);
            box->setRange(p.low, p.high);
        }
    }
    if (form_.factoryFilter)
        form_.factoryFilter->setToolTip(text(867));
    if (form_.keySheetFilter) {
        form_.keySheetFilter->setText(text(872));
        QString tip = text(873);
        if (!sheet_.foreign.isEmpty())
            tip += QLatin1Char('\n') + text(876).arg(sheet_.foreign.join(QStringLiteral(", ")));
        form_.keySheetFilter->setToolTip(tip);
    }
    // New limits, texts or variants can change the marks, their tips and the count, so all are
    // worked out again at the end.
    refreshFactoryMarks();
}

// Navigation

void ParameterPages::showPage(int page)
{
    // Takes the focus away from the page it opens, so a caller that wants the cursor in a certain
    // box has to set the focus after this call.
    if (!stack_ || page < 0 || page >= pageBoxes_.size())
        return;
    currentPage_ = page;
    stack_->setCurrentIndex(page);
    updatePageButtons();
    clearPageFocus();
}

// The light form for long passes: it turns to the row's page but leaves the page buttons and the
// focus alone. viewAll and setAll call it at each step and updatePageButtons once at the end.
void ParameterPages::showPageOf(int position)
{
    const int p = pageOfPosition(model_, position);
    if (p >= 0 && stack_) {
        currentPage_ = p;
        stack_->setCurrentIndex(p);
    }
}

void ParameterPages::updatePageButtons()
{
    const int last = modelConstant(model_, QStringLiteral("PARPAGES")) - 1;
    form_.downParB->setEnabled(currentPage_ != 0);
    form_.upParB->setEnabled(currentPage_ != last);
}

void ParameterPages::clearPageFocus()
{
    if (currentPage_ < 0 || currentPage_ >= pageWidgets_.size())
        return;
    for (QWidget* w : pageWidgets_[currentPage_])
        w->clearFocus();
}

// At either end the page number stays as it is and the same page is shown again.
void ParameterPages::scrollPage(QObject* sender)
{
    if (model_ == NoModel || !sender)
        return;
    const int last = modelConstant(model_, QStringLiteral("PARPAGES")) - 1;
    if (sender == form_.downParB && currentPage_ > 0)
        --currentPage_;
    else if (sender == form_.upParB && currentPage_ < last)
        ++currentPage_;
    showPage(currentPage_);
}

// Rows

QString ParameterPages::rowName(int i) const
{
    // The index is not checked; callers pass a row that exists.
    const ParameterDefinition& d = *parameterAt(model_, i);
    return presentRow(d, activeVariant(d)).name;
}

// The tool tip repeats the line so that it can be read whole where the label is too narrow.
void ParameterPages::showResult(const QString& line)
{
    if (form_.resultLine) {
        form_.resultLine->setText(line);
        form_.resultLine->setToolTip(line);
    }
}

// The row and the typed text are copied into the call, since the box may show something else by
// the time it runs. Bound to this object, the message is dropped if the object is gone first.
void ParameterPages::refuseEntry(int i, const QString& typed)
{
    // Said once the entry has ended (a focus change may still be under way).
    QMetaObject::invokeMethod(
        this, [this, i, typed] { report(Prompts::Warning, text(3), refusedEntryText(model_, i, typed)); },
        Qt::QueuedConnection);
}

void ParameterPages::unmark(int i) { sets_[i]->setStyleSheet(savedSetStyle_); }

// The common way in for values that are no edit: with signals on, valueChanged would reach
// userInsertText and mark the row. The placeholder goes first, or a value equal to the minimum
// would show as "ERR". It does not check the index and leaves the Set mark alone; callers unmark
// where that is right.
void ParameterPages::putValue(int i, double shown)
{
    QDoubleSpinBox* box = boxes_[i];
    {
        const QSignalBlocker blocker(box); // a value read or loaded is no edit
        box->setSpecialValueText(QString());
        box->setValue(shown);
    }
    factoryPending_[i] = false;
    refreshFactoryMark(i);
}

// A read that failed shows "ERR" instead of a value that may no longer be the board's.
void ParameterPages::markFailedRead(int i)
{
    QDoubleSpinBox* box = boxes_[i];
    const QSignalBlocker blocker(box);
    box->setSpecialValueText(QStringLiteral("ERR"));
    // A spin box shows its special text only at its minimum, so the value has to be moved there
    // for "ERR" to appear. hasValue then reports no value, which keeps the row from being written
    // or saved.
    box->setValue(box->minimum());
    factoryPending_[i] = false;
    refreshFactoryMark(i);
}

// The single place where an edit is recorded, for any row box as sender; other objects are
// ignored.
void ParameterPages::userInsertText(QObject* sender)
{
    const int i = boxes_.indexOf(qobject_cast<QDoubleSpinBox*>(sender));
    if (i < 0)
        return;
    // A typed value replaces "ERR" or "----", also when it is the minimum.
    if (!boxes_[i]->specialValueText().isEmpty()) {
        const QSignalBlocker blocker(boxes_[i]);
        boxes_[i]->setSpecialValueText(QString());
    }
    // Typing over a factory value makes it an ordinary edit again, journalled as "set" and not as
    // "row factory".
    factoryPending_[i] = false;
    refreshFactoryMark(i);
    // Only the first edit changes the style; further keystrokes find the button marked already.
    // The colour is added to the saved style, so the rest of the button's look stays.
    if (sets_[i]->styleSheet() == savedSetStyle_) {
        const QColor c = shell_.editHighlightColour();
        sets_[i]->setStyleSheet(QStringLiteral("%1\nbackground-color: rgb(%2, %3, %4);")
                                    .arg(savedSetStyle_)
                                    .arg(c.red())
                                    .arg(c.green())
                                    .arg(c.blue()));
    }
}

void ParameterPages::viewParameter(QObject* sender)
{
    // An unknown sender gives -1 and ends the call before anything is read.
    const int i = showButtonMap_.value(sender, -1);
    if (i < 0)
        return;
    WaitCursor cursor;
    const ParameterDefinition& d = *parameterAt(model_, i);
    short raw = 0;
    if (readBoardValue(static_cast<short>(d.kind), static_cast<short>(d.commandNumber), &raw,
            schedules::readOne))
        putValue(i, boxValueFromBoard(d, activeVariant(d), raw));
    else
        markFailedRead(i);
    // Whether the read worked or not, the typed value is gone from the box, so no edit is left to
    // write.
    unmark(i);
    boxes_[i]->setFocus();
}

void ParameterPages::setParameter(QObject* sender)
{
    const int i = setButtonMap_.value(sender, -1);
    if (i < 0)
        return;
    WaitCursor cursor;
    const ParameterDefinition& d = *parameterAt(model_, i);
    QDoubleSpinBox* box = boxes_[i];

    if (static_cast<RowValueBox*>(box)->refuseOutOfRange())
        return; // a number outside the limits is never written as something else
    if (!hasValue(i)) {
        // Nothing to write: the box shows no value the user could have checked.
        cursor.restore();
        report(Prompts::Information, text(3), QStringLiteral("%1 %2").arg(rowName(i), text(83).toLower()));
        box->setFocus();
        return;
    }
    // A row with safeToEnable 0 needs a Yes before 1 is sent. A No puts the box back to 0, takes
    // the mark off and writes nothing.
    if (d.safeToEnable == 0 && box->value() == 1) {
        if (!prompts_->confirm(shell_.mainWindow(), text(156) + QLatin1Char('\n') + text(157))) {
            unmark(i);
            putValue(i, 0);
            return;
        }
    }
    if (d.ordinary == 0) {
        hubaMode = 0;
        shell_.applyParameterTexts(1);
    }

    const RowWriteResult written = writeRow(model_, i, box->value());
    // Kept before the flag is cleared: it decides between the four journal actions. A single-bit
    // row filled by putFactoryValue is noted as "bit factory", the same row typed by hand as
    // "bit".
    const bool factory = factoryPending_[i];
    factoryPending_[i] = false;
    const char* action = factory ? (written.bit ? journal::bitFactory : journal::rowFactory)
                                 : (written.bit ? journal::bit : journal::set);
    // A bit whose board value could not be read first was not written: nothing to note.
    if (written.sent)
        log_->row(action, model_, i, written.before, written.raw,
            written.ok ? journal::written : journal::failed);
    const bool ok = written.ok;
    // The wait cursor ends before the message opens; otherwise it would stay over a dialog that
    // waits for the user.
    cursor.restore();
    if (ok) {
        report(Prompts::Information, text(3), text(78));
        unmark(i);
    } else {
        report(Prompts::Critical, text(3), text(79));
        {
            // After a failed write the board's value is in doubt, so the box is emptied without
            // this counting as an edit. Pressing Set again then stops at the check for a missing
            // value until one is typed or read.
            const QSignalBlocker blocker(box);
            box->setSpecialValueText(QString());
            box->clear();
        }
        // With the box empty hasValue is false, so this takes the factory mark off and lowers the
        // count.
        refreshFactoryMark(i);
        box->setFocus();
        unmark(i);
    }
}

void ParameterPages::memo()
{
    if (model_ == NoModel)
        return;
    WaitCursor cursor;
    const bool ok = storeParameters(schedules::storeOnRequest);
    cursor.restore();
    if (ok)
        report(Prompts::Information, text(3), text(84));
    else
        report(Prompts::Warning, text(3), text(66));
}

// All parameters

void ParameterPages::viewAll()
{
    if (model_ == NoModel)
        return;
    // Ends any typing under way before the boxes are overwritten.
    if (QWidget* focus = shell_.mainWindow()->focusWidget())
        focus->clearFocus();
    WaitCursor cursor;
    const int n = rowCount();
    Progress progress(shell_.mainWindow(), text(64), n);
    QList<int> rows;
    for (int i = 0; i < n; ++i)
        rows << i;
    int read = 0, failed = 0;
    readRows(
        model_, rows, schedules::readAll,
        [&](int done, int position) {
        // Turns to the page of the row in hand, so the user sees the values arrive; after Cancel
        // it returns false.
        progress.step(done);
        showPageOf(position);
        return !progress.wasCanceled();
        },
        [&](int position, std::optional<short> raw) {
        // An empty raw means the read failed: the row shows "ERR", is counted apart and the pass
        // can go on with the next one.
        const ParameterDefinition& d = *parameterAt(model_, position);
        if (raw) {
            putValue(position, boxValueFromBoard(d, activeVariant(d), *raw));
            ++read;
        } else {
            markFailedRead(position);
            ++failed;
        }
    });
    progress.step(n);
    updatePageButtons();
    // putValue has refreshed the marks row by row; this call also applies the filter, so rows do
    // not vanish while the pass runs.
    refreshFactoryMarks();
    // The two counts need not add up to n: a pass over 80 rows cancelled after 30, two of them
    // failed, reports 28 of 80 read and 2 failed.
    showResult(text(1108).arg(read).arg(n).arg(failed));
    if (linkLost()) {
        // The reading ended when the device went away: say how far it got.
        cursor.restore();
        report(Prompts::Warning, text(3), text(481).arg(read).arg(n));
    }
}

void ParameterPages::setAll()
{
    // Works in fixed stages: check every box, offer a backup after a file load, take the values,
    // write them, then store. Nothing is sent before the whole check has passed, so a missing
    // value in the last row stops the write of the first.
    if (model_ == NoModel)
        return;
    const int n = rowCount();

    // Check pass: every row needs a value, enabling a cut-off parameter needs a Yes.
    bool refused = false;
    for (int i = 0; i < n; ++i) {
        const ParameterDefinition& d = *parameterAt(model_, i);
        if (static_cast<RowValueBox*>(boxes_[i])->refuseOutOfRange())
            return;
        if (!hasValue(i)) {
            // The page has to be turned before the box takes the focus, since showPage clears it.
            showPage(pageOfPosition(model_, i));
            boxes_[i]->setFocus();
            report(Prompts::Information, text(3),
                QStringLiteral("%1 %2").arg(names_[i]->text(), text(83).toLower()));
            return;
        }
        if (d.safeToEnable == 0 && boxes_[i]->value() != 0) {
            const QString question = QStringLiteral("%1 = 1.\n%2\n%3").arg(rowName(i), text(156), text(157));
            if (!prompts_->confirm(shell_.mainWindow(), question)) {
                unmark(i);
                putValue(i, 0);
                // The loop goes on, so the user is asked about each such row in one run; the
                // refusal takes effect after it.
                refused = true;
            }
        }
        if (d.ordinary == 0)
            hubaMode = 0;
    }
    // The refused rows now show 0. Nothing is written in this run, so the user can look at the
    // changed boxes and start again.
    if (refused)
        return;
    // When offerBackup returns false, fileLoaded_ stays set and the next attempt offers the backup
    // again. Once past this point the flag is cleared, and only another load brings the offer
    // back.
    if (fileLoaded_ && !offerBackup(shell_, *prompts_, Wipe::SetAllFromFile, model_))
        return;
    fileLoaded_ = false;

    QList<double> shown;
    for (int i = 0; i < n; ++i)
        shown << boxes_[i]->value();
    // Single-bit rows that share a command travel as one value, so there can be fewer writes than
    // rows. Progress and the result line therefore count writes, not rows.
    const QList<BoardWrite> writes = boardWrites(model_, shown);

    if (QWidget* focus = shell_.mainWindow()->focusWidget())
        focus->clearFocus();
    WaitCursor cursor;
    bool allWritten;
    int written = 0, failedWrites = 0;
    {
        // The inner block ends the progress display before any message is reported.
        Progress progress(shell_.mainWindow(), text(65), writes.size());
        allWritten = writeBoardValues(
            writes,
            [&](int done, const BoardWrite& w) {
            progress.step(done);
            showPageOf(w.positions.first());
            return !progress.wasCanceled();
            },
            [&](const BoardWrite& w, std::optional<int> before, const char* result) {
            // The results are C strings, so their text is compared; comparing the pointers would
            // compare addresses. One written value can clear the marks of several rows, while rows
            // of a failed or unsent value keep theirs.
            if (std::strcmp(result, journal::written) == 0) {
                for (int i : w.positions)
                    unmark(i);
                ++written;
            } else if (std::strcmp(result, journal::failed) == 0) {
                ++failedWrites;
            }
            // Each outcome handed to this callback is noted, so the journal also holds the values
            // that failed or were stopped.
            log_->boardValue(journal::setAll, model_, w, before, result);
        });
        progress.step(writes.size());
    }
    updatePageButtons();
    showResult(text(1109).arg(written).arg(writes.size()).arg(failedWrites));
    cursor.restore();
    if (linkLost()) {
        // The device went away: the pass ended there (the journal says which values
        // were written, failed or not sent), and nothing is stored on a board that may
        // come back as another one.
        report(Prompts::Warning, text(3), text(482).arg(written).arg(writes.size()));
        return;
    }
    if (allWritten)
        report(Prompts::Information, text(3), text(80));
    else
        report(Prompts::Warning, text(3), text(99));

    // Reached also when allWritten is false: what did arrive on the board is stored too. A cursor
    // of its own is needed because the first one was restored for the messages above.
    WaitCursor storing;
    const bool stored = storeParameters(schedules::storeOnRequest);
    storing.restore();
    report(Prompts::Information, text(3), text(stored ? 84 : 66));
}

// Files

void ParameterPages::saveToFile()
{
    if (model_ == NoModel)
        return;
    const int n = rowCount();
    // A file is made only from complete rows: the first one without a value is shown and focused,
    // and no file name is asked for.
    for (int i = 0; i < n; ++i) {
        if (!hasValue(i)) {
            showPage(pageOfPosition(model_, i));
            boxes_[i]->setFocus();
            report(Prompts::Warning, text(3),
                QStringLiteral("\"%1\" %2: %3").arg(rowName(i), text(83).toLower(), text(93).toLower()));
            return;
        }
    }
    const QString fileName = prompts_->saveFileName(shell_.mainWindow(), text(91),
        defaultParameterFileName(model_, true),
        QStringLiteral("%1 %2").arg(text(90), QStringLiteral("(*.prm)")));
    if (fileName.isEmpty())
        return;

    QList<double> shown;
    for (int i = 0; i < n; ++i)
        shown << boxes_[i]->value();
    const QByteArray content = formatParameterFile(model_, shell_.firmwareVersion(), hubaMode, shown);

    // The file is replaced only once the new one is complete.
    WaitCursor cursor;
    QSaveFile file(fileName);
    // Evaluated from left to right: commit runs only after every byte was accepted. If any step
    // fails, QSaveFile leaves an existing file of that name as it was.
    const bool ok = file.open(QIODevice::WriteOnly | QIODevice::Text) && file.write(content) == content.size()
                    && file.commit();
    cursor.restore();
    if (!ok) {
        report(Prompts::Critical, text(3), QStringLiteral("%1 %2").arg(text(92), fileName));
        return;
    }
    // The message names the file without its folder, taking what follows the last "/".
    report(Prompts::Information, text(3),
        QStringLiteral("%1 %2 %3")
            .arg(text(94), fileName.mid(fileName.lastIndexOf(QLatin1Char('/')) + 1), text(95).toLower()));
}

void ParameterPages::loadFromFile()
{
    if (model_ == NoModel)
        return;
    const QString start = settings::readText(settings::paramsFileName,
        defaultParameterFileName(model_, false));
    const QString path = prompts_->openFileName(shell_.mainWindow(), text(89), start,
        QStringLiteral("%1 %2").arg(text(90), QStringLiteral("(*.prm)")));
    if (path.isEmpty())
        return;

    WaitCursor cursor;
    if (QWidget* focus = shell_.mainWindow()->focusWidget())
        focus->clearFocus();
    // Only the folder is remembered, and before the file is read, so the next dialog opens there
    // even when this file is refused.
    settings::write(settings::paramsFileName, QFileInfo(path).path());

    // Anything but a regular file of sensible size (a folder, a device or a pipe typed
    // into the dialog, a huge file) is refused like a file that cannot be opened.
    const std::optional<QByteArray> bytes = readParameterFileBytes(path);
    if (!bytes) {
        cursor.restore();
        report(Prompts::Information, QStringLiteral("Vestrel"), QStringLiteral("%1 %2").arg(text(27), path));
        return;
    }
    const ParameterFile content = parseParameterFile(*bytes);

    // The whole file is checked before any box changes.
    if (!fitsModel(content, model_)) {
        cursor.restore();
        report(Prompts::Critical, text(3), text(100));
        return;
    }
    if (!content.models.isEmpty() || content.hubaOne) {
        // A MODEL line or "HUBA=1" puts hubaMode to 0 and renews the texts with mode 1. This comes
        // before the entries, because their limits and decimals are taken from the variant then
        // active.
        hubaMode = 0;
        shell_.applyParameterTexts(1);
    }
    QStringList pulled; // values outside their limits, taken at the nearest one
    for (const ParameterFileEntry& e : content.entries) {
        const int i = rowOfKey(model_, e.kind, e.key);
        // A key this model does not have is passed over without a message.
        if (i < 0)
            continue;
        const ParameterDefinition& d = *parameterAt(model_, i);
        const RowPresentation p = presentRow(d, activeVariant(d));
        const double taken = fitToRow(e.value, p.low, p.high, p.decimals);
        // Fills the box only: nothing goes to the board and the Set button is not marked. If a key
        // appears twice in the file, the later line wins.
        putValue(i, taken);
        // Judges the value from the file, not the fitted one, which is always inside the limits.
        // With limits 0 to 50, a 60 is taken as 50 and listed for the message below.
        if (checkEntry(QString::number(e.value), p.low, p.high, p.decimals).result == EntryCheck::OutOfRange)
            pulled << pulledValueText(model_, i, e.value, taken);
    }
    fileLoaded_ = true; // Set all now offers a backup first
    refreshFactoryMarks();
    if (!pulled.isEmpty()) {
        cursor.restore();
        report(Prompts::Information, text(3),
            text(1105) + QLatin1Char('\n') + pulled.join(QLatin1Char('\n')));
    }
}

// Data banks and reset

void ParameterPages::assignDataBank(QObject* sender)
{
    WaitCursor cursor;
    // An object that is no bank button gives index -1, so bank is 0 and nothing is sent.
    const int bank = banks_.indexOf(qobject_cast<QRadioButton*>(sender)) + 1;
    if (bank <= 0)
        return;
    const bool ok = withAttempts(schedules::dataBank,
        [&](int pause) { return writeDataBank(static_cast<short>(bank), pause); });
    // A bank write belongs to no parameter row, so key and earlier value stay empty and the bank
    // number is the value written.
    log_->other(journal::bank, model_, QString(), QStringLiteral("%1 %2").arg(text(227)).arg(bank), QString(),
        QString::number(bank), ok ? journal::written : journal::failed);
    sessionBoardValues().clear(); // another bank: other values on the board
    storeParameters(schedules::storeAfterBank); // stored whatever the bank write gave
    cursor.restore();
    // Asked before ok, because the bank write may have worked and the device gone away afterwards;
    // a success message would then be wrong.
    if (linkLost()) // the device went away, after the bank write or under it: nothing stored
        report(Prompts::Warning, text(3), text(484));
    else if (ok)
        report(Prompts::Information, text(3), text(84));
    else
        report(Prompts::Warning, text(3), text(32));
}

void ParameterPages::parDef(QLabel* result, QLineEdit* imageFile)
{
    // The reset opens the port itself: no polling or keep-clear drains in between.
    const SerialThread::IdleScope idle(shell_.pollingThread());
    WaitCursor cursor;
    shell_.closeBoardPort();
    // Zero means the port is open; the reset runs only then.
    if (shell_.openBoardPort() == 0) {
        const ResetResult reset = resetToFactoryValues(*log_, modelType.load());
        const bool ok = reset.ok();
        // Both widgets are optional, so the reset also works for a caller without a result picture
        // or an image field.
        if (result)
            result->setPixmap(QPixmap(ok ? QStringLiteral(":/icons/Resources/confirmed.png")
                                         : QStringLiteral(":/icons/Resources/caution.png")));
        cursor.restore();
        if (ok) {
            report(Prompts::Warning, text(104), text(103));
            shell_.showPage(Shell::Home);
        } else {
            // A lost device gets its own message; other failures share the general one.
            report(Prompts::Critical, text(104), text(linkLost() ? 484 : 32));
        }
    }
    // Whatever happened, the port is left closed.
    shell_.closeBoardPort();
    if (imageFile)
        imageFile->clear();
}

// Parameter tools

void ParameterPages::showRow(int position)
{
    const int page = pageOfPosition(model_, position);
    // Also covers a position outside the model, so the box below exists.
    if (page < 0)
        return;
    showPage(page);
    boxes_[position]->setFocus();
    // With the whole text selected, the next keystroke replaces the old value.
    boxes_[position]->selectAll();
}

// The checked way to putValue for callers outside: a position without a row is ignored, and the
// value counts as read, not as typed.
void ParameterPages::putBoardValue(int position, double shown)
{
    if (position >= 0 && position < rowCount())
        putValue(position, shown);
}
