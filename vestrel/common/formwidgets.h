// Small builders shared by the pages' forms: widgets with their object name (style
// sheets, tests and accessibility refer to them by it), the flat icon buttons, the logo
// and the identification captions of the test and status pages.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QWidget>

class QGraphicsView;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QToolButton;

namespace vestrel {

QIcon resourceIcon(const char* file);
QPixmap resourcePixmap(const char* file);

template <class W> W* named(QWidget* parent, const char* name)
{
    auto* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QToolButton* toolButton(QWidget* parent, const char* name, const char* icon, int iconSize,
    Qt::ToolButtonStyle style = Qt::ToolButtonIconOnly);
QGraphicsView* logoView(QWidget* parent, const char* name, QSize size);

// Model, version and revision: captions and values, named <what>Label<suffix> and
// <what>Value<suffix>.
struct IdentificationLabels {
    QLabel* modelLabel = nullptr;
    QLabel* modelValue = nullptr;
    QLabel* versionLabel = nullptr;
    QLabel* versionValue = nullptr;
    QLabel* revisionLabel = nullptr;
    QLabel* revisionValue = nullptr;
};
QGridLayout* identificationGrid(QWidget* parent, const char* suffix, IdentificationLabels& labels);
// The top bar of a board page: the logo (named logoName, 200 x 50), the identification
// grid and a stretch, after which the page adds its buttons.
QHBoxLayout* identificationBar(QWidget* parent, const char* logoName, const char* suffix,
    IdentificationLabels& labels);

// Shows `full` in `label`, cut at `maxWidth` pixels of the label's font with an ellipsis
// when longer; the tool tip then starts with the whole text, `tip` following on a line of
// its own (alone when nothing was cut). A text is never cut without saying so.
void setElidedText(QLabel* label, const QString& full, int maxWidth, const QString& tip = QString());

// Combo boxes: transparent, green text, amber selection (their own sheet, so that the
// pages' default text colour does not override it).
QString comboStyle();

// Sizes of the icons of the navigation buttons and of the pages' button bars.
constexpr int navigationIconSize = 64;
constexpr int barIconSize = 48;

} // namespace vestrel
