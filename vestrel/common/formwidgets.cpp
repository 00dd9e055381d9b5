/*
 * Builds the widgets and layouts that several pages share, so that they look and are named alike.
 * The widgets are created as children of the parent passed in, which owns them, while the layouts
 * come back without an owner until the page installs them. The identification bar is put together
 * from the logo and the grid, and the grid hands its labels back through a struct so that the page
 * can fill in the texts later.
 */
#include "common/formwidgets.h"

#include <QGraphicsView>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace vestrel {

namespace {
const char iconPath[] = ":/icons/Resources/";
}

QIcon resourceIcon(const char* file)
{
    return QIcon(QString::fromLatin1(iconPath) + QString::fromLatin1(file));
}

QPixmap resourcePixmap(const char* file)
{
    return QPixmap(QString::fromLatin1(iconPath) + QString::fromLatin1(file));
}

QToolButton* toolButton(QWidget* parent, const char* name, const char* icon, int iconSize,
    Qt::ToolButtonStyle style)
{
    auto* b = named<QToolButton>(parent, name);
    b->setIcon(resourceIcon(icon));
    b->setIconSize(QSize(iconSize, iconSize));
    b->setToolButtonStyle(style);
    b->setAutoRaise(true);
    // Reached by Tab (every job can be done without a mouse), not taken by a click.
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

QGraphicsView* logoView(QWidget* parent, const char* name, QSize size)
{
    auto* v = named<QGraphicsView>(parent, name);
    // The style sheet paints the logo as a border image, so the view needs no scene; frame and
    // scroll bars are off to leave the picture the whole fixed size.
    v->setStyleSheet(QStringLiteral("border-image: url(:/images/Resources/logo.png);"));
    v->setFixedSize(size);
    v->setFrameShape(QFrame::NoFrame);
    v->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    v->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    v->setFocusPolicy(Qt::NoFocus);
    return v;
}

QGridLayout* identificationGrid(QWidget* parent, const char* suffix, IdentificationLabels& labels)
{
    auto* grid = new QGridLayout;
    const char* names[3] = {"model", "version", "revision"};
    // Pointers to the struct's members, in the same order as the names, let one loop both create
    // the labels and hand them back. A new row needs an entry in all three arrays and a higher
    // loop bound.
    QLabel** captions[3] = {&labels.modelLabel, &labels.versionLabel, &labels.revisionLabel};
    QLabel** values[3] = {&labels.modelValue, &labels.versionValue, &labels.revisionValue};
    for (int r = 0; r < 3; ++r) {
        // With suffix "2" the first row gives "modelLabel2" and "modelValue2". The joined bytes
        // are a temporary that lives until the call ends, long enough because named() copies them
        // into a QString.
        auto* label = named<QLabel>(parent, (QByteArray(names[r]) + "Label" + suffix).constData());
        auto* value = named<QLabel>(parent, (QByteArray(names[r]) + "Value" + suffix).constData());
        value->setStyleSheet(QStringLiteral("color: rgb(0, 255, 0);"));
        value->setMinimumWidth(90);
        grid->addWidget(label, r, 0, Qt::AlignRight);
        grid->addWidget(value, r, 1);
        *captions[r] = label;
        *values[r] = value;
    }
    return grid;
}

QString comboStyle()
{
    return QStringLiteral(
        "QComboBox { background-color: rgba(255, 255, 255, 0); color: rgb(0, 255, 0);"
        " selection-color: rgb(255, 179, 0); border: 1px solid rgb(70, 70, 110); padding: 2px 6px; }\n"
        "QComboBox QAbstractItemView { background-color: rgb(0, 0, 0); color: rgb(0, 255, 0);"
        " selection-color: rgb(255, 179, 0); selection-background-color: rgb(40, 40, 70); }\n");
}

QHBoxLayout* identificationBar(QWidget* parent, const char* logoName, const char* suffix,
    IdentificationLabels& labels)
{
    auto* bar = new QHBoxLayout;
    bar->addWidget(logoView(parent, logoName, QSize(200, 50)));
    bar->addSpacing(20);
    bar->addLayout(identificationGrid(parent, suffix, labels));
    // The stretch takes the spare width, so whatever the page adds afterwards sits at the right
    // edge.
    bar->addStretch(1);
    return bar;
}

void setElidedText(QLabel* label, const QString& full, int maxWidth, const QString& tip)
{
    // Measured with the font the label has now: set the font first, and call again when the font
    // or the available width changes, as the cut is not redone by itself.
    const QString shown = label->fontMetrics().elidedText(full, Qt::ElideRight, maxWidth);
    label->setText(shown);
    if (shown == full)
        label->setToolTip(tip);
    else
        label->setToolTip(tip.isEmpty() ? full : full + QLatin1Char('\n') + tip);
    // A screen reader reads the whole name, whatever the room.
    label->setAccessibleName(full);
}

} // namespace vestrel
