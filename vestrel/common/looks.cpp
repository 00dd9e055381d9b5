/*
 * Keeps one look and one text size for the whole program and derives widgets' style sheets and
 * fonts from what the pages set. applyLooks stores the pair, scales the application's font and
 * runs restyle and refont over the existing widgets; from its first call on, an event filter does
 * the same when a sheet or font changes later. Colours and point sizes inside a sheet are
 * rewritten by lookSheet. Properties on each widget hold the page's value beside the derived one,
 * so a change of look starts from the page's value and scaling never adds up.
 */
#include "common/looks.h"

#include "base/settingskeys.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QWidget>

#include <cmath>
#include <iterator>

namespace vestrel {

namespace {

Look look_ = Look::Dark;
int percent_ = 100;

// What a widget's own style sheet and font were before the look changed them, and what
// the look made of them (to tell the look's own changes from the page's).
constexpr char originalSheet[] = "vestrelOriginalSheet";
constexpr char shownSheet[] = "vestrelShownSheet";
constexpr char originalPoints[] = "vestrelOriginalPoints";
constexpr char shownPoints[] = "vestrelShownPoints";

// The state in which sheets and fonts need no change, also the one before applyLooks runs. Widgets
// altered earlier must still be brought back, so callers check the shown properties as well.
bool neutral() { return look_ == Look::Dark && percent_ == 100; }

// A sheet equal to the recorded shown one was set here and is derived again from the page's
// original; a different one becomes the new original.
void restyle(QWidget* w)
{
    const QString current = w->styleSheet();
    const QVariant shown = w->property(shownSheet);
    if (shown.isValid() && current == shown.toString()) {
        // Ours: redo it from the page's own sheet for the look now in use.
        const QString wanted = lookSheet(w->property(originalSheet).toString(), look_, percent_);
        if (wanted != current) {
            // Recorded before it is set, because setStyleSheet sends StyleChange at once: a nested
            // restyle would otherwise take the derived sheet for the page's own and map it a
            // second time.
            w->setProperty(shownSheet, wanted);
            w->setStyleSheet(wanted);
        }
        return;
    }
    if (current.isEmpty() || (neutral() && !shown.isValid()))
        return;
    // A sheet the page has just set.
    const QString wanted = lookSheet(current, look_, percent_);
    w->setProperty(originalSheet, current);
    w->setProperty(shownSheet, wanted);
    if (wanted != current)
        w->setStyleSheet(wanted);
}

void refont(QWidget* w)
{
    // Without this attribute the font is inherited, and its scaling comes with the application's
    // or the parent's font.
    if (!w->testAttribute(Qt::WA_SetFont))
        return;
    // A font sized in pixels reports -1 here and is left alone.
    const double points = w->font().pointSizeF();
    if (points <= 0)
        return;
    const QVariant shown = w->property(shownPoints);
    if (!shown.isValid() || !qFuzzyCompare(shown.toDouble(), points))
        w->setProperty(originalPoints, points); // a font the page has just set
    else if (neutral() && !shown.isValid())
        return;
    // A page's 10 pt is shown as 15 at 150 %; on a change to 200 % the 15 is recognised as the
    // look's own, and 10 gives 20, not 30.
    const double wanted = w->property(originalPoints).toDouble() * percent_ / 100.0;
    w->setProperty(shownPoints, wanted);
    if (!qFuzzyCompare(wanted, points)) {
        QFont f = w->font();
        f.setPointSizeF(wanted);
        w->setFont(f);
    }
}

// Follows every widget's style sheet and font as the pages set them.
class LookFollower : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        const QEvent::Type t = e->type();
        if (t != QEvent::StyleChange && t != QEvent::FontChange && t != QEvent::Polish)
            return false;
        if (busy_ || !o->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(o);
        if (neutral() && !w->property(shownSheet).isValid() && !w->property(shownPoints).isValid())
            return false;
        // The calls below send style and font events themselves; while the flag is set the filter
        // passes over them.
        busy_ = true;
        if (t != QEvent::FontChange)
            restyle(w);
        if (t != QEvent::StyleChange)
            refont(w);
        busy_ = false;
        return false;
    }

private:
    bool busy_ = false;
};

double applicationPoints = 0; // the application's own font size, before any scaling

} // namespace

int textPercentFrom(const QVariant& stored)
{
    bool ok = false;
    // Going through text lets a stored string and the plain int from applyLooks take the same
    // path.
    const double v = stored.toString().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return 100;
    // The strict comparison keeps the earlier entry on a tie: 112.5 is 12.5 away from both 100 and
    // 125 and gives 100.
    int best = textPercents[0];
    for (int p : textPercents)
        if (std::abs(v - p) < std::abs(v - best))
            best = p;
    return best;
}

Look lookFrom(const QString& stored)
{
    return stored.trimmed().compare(QLatin1String("light"), Qt::CaseInsensitive) == 0 ? Look::Light
                                                                                      : Look::Dark;
}

QString lookName(Look look) { return look == Look::Light ? QStringLiteral("light") : QStringLiteral("dark"); }

// In the light look a lightness of 0.2 becomes 0.9 and black becomes white, while 0.5 is capped at
// 0.3 and white falls to 0.25. Saturation and alpha are kept.
QColor lookColour(const QColor& c, Look look)
{
    if (look == Look::Dark || !c.isValid())
        return c;
    float h = 0, s = 0, l = 0, a = 0;
    c.getHslF(&h, &s, &l, &a);
    // Grounds (dark) turn light; texts, values and frames (light) turn dark: at a
    // lightness of at most 0.3 a colour of any hue reads on white at 7:1 or better
    // for greys and at 4.5:1 or better for saturated hues.
    const float mapped = l < 0.3f ? 1.0f - l * 0.5f : std::min(0.3f, 0.45f - l * 0.2f);
    // A grey has no hue and reports a negative one; 0 can stand for it because its saturation is
    // 0.
    return QColor::fromHslF(h < 0 ? 0 : h, s, mapped, a);
}

QColor lookInk(const QColor& c, Look look)
{
    // The threshold must match the one in lookColour: a black line stays black here, where the
    // mapping would turn it white.
    if (look == Look::Dark || !c.isValid() || c.lightnessF() < 0.3f)
        return c;
    return lookColour(c, look);
}

double contrastRatio(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    // Sorting the two luminances makes the order of the arguments irrelevant; black and white give
    // 1.05 / 0.05 = 21.
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Copies the text between matches unchanged and replaces only the matched tokens. With the light
// look at 125 %, "color: black; font: 9pt" becomes "color: rgb(255, 255, 255); font: 11.3pt".
QString lookSheet(const QString& sheet, Look look, int percent)
{
    if (look == Look::Dark && percent == 100)
        return sheet;
    // The groups are rgb()/rgba(), six-digit hex, colour name and point size. A name must follow a
    // colon or white space, so the end of "darkred" does not match; sizes in px are not scaled.
    static const QRegularExpression token(
        QStringLiteral(R"((rgba?\(\s*\d+\s*,\s*\d+\s*,\s*\d+\s*(?:,\s*\d+\s*)?\))|(#[0-9a-fA-F]{6}\b)|)"
                       R"((?<=[:\s])(black|white|red|green|yellow|orange|grey|gray)\b|(\d+(?:\.\d+)?)pt\b)"));
    QString out;
    qsizetype from = 0;
    auto it = token.globalMatch(sheet);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(sheet).mid(from, m.capturedStart() - from);
        from = m.capturedEnd();
        if (m.capturedLength(4)) {
            // Rounded to a tenth of a point: 9 at 125 % is 11.25 and is written as 11.3.
            const double pt = m.captured(4).toDouble() * percent / 100.0;
            out += QString::number(std::round(pt * 10) / 10) + QLatin1String("pt");
            continue;
        }
        QColor c;
        if (m.capturedLength(1)) {
            static const QRegularExpression digits(QStringLiteral(R"(\d+)"));
            QList<int> v;
            for (auto d = digits.globalMatch(m.captured(1)); d.hasNext();)
                v << d.next().captured(0).toInt();
            c = QColor(v.value(0), v.value(1), v.value(2), v.size() > 3 ? v[3] : 255);
        } else {
            c = QColor::fromString(m.captured(0));
        }
        // Only the text size differs in the dark look, so the colour keeps the page's own
        // spelling.
        if (look == Look::Dark) {
            out += m.captured(0);
            continue;
        }
        const QColor mapped = lookColour(c, look);
        out +=
            mapped.alpha() == 255
                ? QStringLiteral("rgb(%1, %2, %3)").arg(mapped.red()).arg(mapped.green()).arg(mapped.blue())
                : QStringLiteral("rgba(%1, %2, %3, %4)")
                      .arg(mapped.red())
                      .arg(mapped.green())
                      .arg(mapped.blue())
                      .arg(mapped.alpha());
    }
    out += QStringView(sheet).mid(from);
    return out;
}

Look currentLook() { return look_; }
int currentTextPercent() { return percent_; }

void applyLooks(Look look, int percent)
{
    static QPointer<LookFollower> follower;
    if (!follower) {
        // Done once per application object, before any scaling, so that applicationPoints holds
        // the unscaled size; later calls compute from it.
        follower = new LookFollower(qApp);
        qApp->installEventFilter(follower);
        applicationPoints = QApplication::font().pointSizeF();
    }
    // Both values must be in place before the font is set, since that sends events on which the
    // filter already restyles widgets.
    look_ = look;
    percent_ = textPercentFrom(percent);
    if (applicationPoints > 0) {
        QFont f = QApplication::font();
        f.setPointSizeF(applicationPoints * percent_ / 100.0);
        QApplication::setFont(f);
    }
    const QList<QWidget*> all = QApplication::allWidgets();
    // The filter reacts to changes only, so widgets that already exist are visited here.
    for (QWidget* w : all) {
        restyle(w);
        refont(w);
    }
}

void applyStoredLooks()
{
    applyLooks(lookFrom(settings::readText(settings::look, QString())),
        textPercentFrom(settings::readText(settings::textSize, QString())));
}

} // namespace vestrel
