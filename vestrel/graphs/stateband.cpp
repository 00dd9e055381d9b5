/*
 * Turns the runs of equal texts in a state column into coloured segments along the graph's x axis,
 * and shows a legend of states. StateBand::setStates() builds the segments once, in ascending x;
 * painting, the lookup by position and the list of states shown all read that one vector. The
 * legend holds its own list of states and takes its colours from the same function as the band, so
 * the two agree.
 */
#include "graphs/stateband.h"

#include <QGraphicsScene>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <algorithm>
#include <cmath>

#include "base/texts.h"
#include "graphs/brokenline.h"
#include "graphs/findingstext.h"
#include "graphs/seriestable.h"

using namespace vestrel::graphs;

StateBand::StateBand()
{
    setZValue(0.5); // over the axis, under the graphs
    // Makes Qt pass the part really exposed in option->exposedRect; otherwise it is the whole
    // bounding rectangle, and paint() could not limit itself to the visible segments.
    setFlag(ItemUsesExtendedStyleOption);
}

// The column and the placement must describe the same lines, one x per line. If the counts differ,
// the placement is null or the column is numeric, the band is left without segments.
void StateBand::setStates(const Column& states, const StateReader& reader,
    std::shared_ptr<const Timeline::Layout> placement)
{
    // Has to come before left_ and right_ change, since boundingRect() depends on them and the
    // scene must drop the old area first.
    prepareGeometryChange();
    segments_.clear();
    if (!placement || states.size() != qsizetype(placement->xs.size()) || states.kind() == NumericSeries)
        return;
    const std::vector<int>& xs = placement->xs;
    const auto& starts = states.runStarts();
    const auto& texts = states.runTexts();
    // One slot per distinct text, so each text is read once however many runs use it. -3 means not
    // read yet and must stay different from NoState (-1) and UnknownState (-2).
    std::vector<int> stateOfText(size_t(states.strings().size()), -3);
    for (const Timeline::Stretch& s : placement->stretches) {
        for (qsizetype r = states.runAt(s.first); r < qsizetype(starts.size()) && starts[size_t(r)] < s.end;
             ++r) {
            const qsizetype a = qMax<qsizetype>(starts[size_t(r)], s.first);
            const qsizetype b =
                qMin<qsizetype>(r + 1 < qsizetype(starts.size()) ? starts[size_t(r + 1)] : s.end, s.end);
            int& state = stateOfText[size_t(texts[size_t(r)])];
            if (state == -3)
                state = reader.read(states.strings().at(texts[size_t(r)]));
            if (state == NoState)
                continue;
            // b is the line after the run. Past the stretch's end its x would lie beyond the gap,
            // or outside xs for the last stretch, so the segment then ends at its own last line.
            const int x0 = xs[size_t(a)], x1 = b < s.end ? xs[size_t(b)] : xs[size_t(b - 1)];
            // Different texts can name the same state, for instance in two languages. Touching
            // segments of one state are joined; those parted by a gap or an empty cell stay apart.
            if (!segments_.empty() && segments_.back().state == state && segments_.back().x1 == x0)
                segments_.back().x1 = x1;
            else
                segments_.push_back(Segment{x0, x1, state});
        }
    }
    left_ = segments_.empty() ? 0 : segments_.front().x0;
    right_ = segments_.empty() ? 0 : segments_.back().x1;
    update();
}

int StateBand::stateAt(double x) const
{
    const auto it = std::upper_bound(segments_.begin(), segments_.end(), x,
        [](double v, const Segment& s) { return v < s.x0; });
    if (it == segments_.begin())
        return NoState;
    const Segment& s = *(it - 1);
    // A segment made of a stretch's last line alone has x0 equal to x1, so it is given a reach of
    // one: at x0 = 20 it answers up to 21.
    return x <= qMax(s.x1, s.x0 + 1) ? s.state : NoState;
}

QList<int> StateBand::statesShown() const
{
    QList<int> present;
    for (const Segment& s : segments_)
        if (!present.contains(s.state))
            present << s.state;
    QList<int> ordered;
    for (int state : namedStates())
        if (present.contains(state))
            ordered << state;
    if (present.contains(UnknownState))
        ordered << UnknownState;
    return ordered;
}

QRectF StateBand::boundingRect() const
{
    const double h = scene() ? scene()->sceneRect().height() : 0;
    // The margin of one on the left and two on the right covers a zero-width segment, which is
    // still painted one pixel wide.
    return QRectF(left_ - 1, h - above - 1, right_ - left_ + 3, height + 2);
}

void StateBand::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    if (segments_.empty() || !scene())
        return;
    const double h = scene()->sceneRect().height();
    const QRectF exposed = onDevice(option ? option->exposedRect : boundingRect(), painter);
    // Taken before the transform is reset: x positions are mapped by hand and filled in device
    // pixels, so the band keeps its height at any zoom.
    const QTransform t = painter->worldTransform();
    painter->save();
    painter->setWorldTransform(QTransform());
    painter->setRenderHint(QPainter::Antialiasing, false);
    const int top = int(std::floor(t.map(QPointF(0, h - above)).y()));
    const auto first = std::lower_bound(segments_.begin(), segments_.end(), exposed.left() - 1,
        [](const Segment& s, double x) { return s.x1 < x; });
    // Far out many segments share a pixel: each pixel column gets the first of them.
    int lastRight = std::numeric_limits<int>::min();
    for (auto it = first; it != segments_.end() && it->x0 <= exposed.right() + 1; ++it) {
        int a = int(std::floor(t.map(QPointF(it->x0, 0)).x()));
        const int b = int(std::floor(t.map(QPointF(it->x1, 0)).x()));
        a = qMax(a, lastRight);
        // If two segments both map to pixel 5, the first fills it and sets lastRight to 6; the
        // second then has a = 6 and b = 5 and is skipped.
        if (b < a && a == lastRight)
            continue;
        const int width = qMax(b - a, 1);
        painter->fillRect(QRect(a, top, width, height), stateColour(it->state));
        lastRight = a + width;
    }
    painter->restore();
}

StateLegend::StateLegend(QWidget* parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("stateLegend"));
    setWordWrap(true);
    setTextFormat(Qt::RichText);
}

void StateLegend::setStates(const QList<int>& states)
{
    if (states == states_ && !text().isEmpty() == !states.isEmpty())
        return;
    states_ = states;
    QStringList items;
    // The name is escaped before its spaces are replaced, or the ampersands of the entities would
    // be escaped too. The unbreakable spaces keep a swatch and its name on one line, so wrapping
    // falls between items.
    for (int state : states)
        items << QStringLiteral("<span style=\"color:%1\">&#9632;</span>&nbsp;%2")
                     .arg(stateColour(state).name(),
                         stateText(state).toHtmlEscaped().replace(u' ', QStringLiteral("&nbsp;")));
    setText(states.isEmpty()
                ? QString()
                : vestrel::text(766) + QStringLiteral(": ") + items.join(QStringLiteral(" &nbsp; ")));
    setVisible(!states.isEmpty());
}
