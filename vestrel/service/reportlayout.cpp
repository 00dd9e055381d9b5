/*
 * Turns a report's content into pages of positioned items and draws nothing itself. layoutReport
 * hands the blocks in their order to one Layout, which keeps a vertical cursor and the list of
 * pages: a block appends items to the last page at the cursor, moves the cursor down, and starts a
 * new page where the room runs out. Text is measured through TextMeasure, then wrapped where it
 * may take several lines or elided where it has one fixed slot. The footers come after the last
 * block, since only then is the number of pages known.
 */
#include "service/reportlayout.h"

#include "base/qttranslation.h"

#include <QHash>

#include <functional>

#include <algorithm>
#include <cmath>

namespace vestrel::service {

namespace {

const TextStyle titleStyle{17, true};
const TextStyle subtitleStyle{10, false};
const TextStyle headingStyle{11.5, true};
const TextStyle bodyStyle{9, false};
const TextStyle cellStyle{8.5, false};
const TextStyle headerStyle{8.5, true};
const TextStyle smallStyle{7, false};

// Splits a too long word into pieces that fit.
QStringList breakWord(const QString& word, double width, const TextStyle& style, const TextMeasure& m)
{
    // Closes a piece before the character that would pass the width. A piece takes its first
    // character unchecked, so a column narrower than one glyph still gets pieces of one character
    // each and loses no text.
    QStringList out;
    QString piece;
    for (qsizetype i = 0; i < word.size(); ++i) {
        // Keep a surrogate pair together.
        QString c = word.mid(i, word[i].isHighSurrogate() && i + 1 < word.size() ? 2 : 1);
        i += c.size() - 1;
        if (!piece.isEmpty() && m.width(piece + c, style) > width) {
            out << piece;
            piece.clear();
        }
        piece += c;
    }
    if (!piece.isEmpty())
        out << piece;
    return out;
}

// Positions are in device units; pt() converts from points. y_ is the top of the free area on the
// last page, so a block that must stay whole calls ensure() before it places its first item.
class Layout {
public:
    // The margin is given in points but the page's size in device units, so only the margin is
    // scaled: 42 points at 300 units per inch are 175 units. newPage() comes last because it
    // starts the cursor at top_.
    Layout(const PageSpec& spec, const TextMeasure& measure) : s_(spec), m_(measure)
    {
        left_ = s_.margin * s_.unit;
        right_ = s_.width - s_.margin * s_.unit;
        top_ = s_.margin * s_.unit;
        // The footer's line sits in the bottom margin's upper part.
        bottom_ = s_.height - s_.margin * s_.unit;
        newPage();
    }

    double pt(double points) const { return points * s_.unit; }
    double width() const { return right_ - left_; }
    double room() const { return bottom_ - y_; }
    double lh(const TextStyle& st) const { return m_.lineHeight(st); }

    void newPage()
    {
        pages_.append(ReportPage());
        y_ = top_;
    }
    // Starts a new page when the height doesn't fit, except at the top of one: a block taller than
    // a page would gain nothing there and would leave an empty page behind.
    void ensure(double height)
    {
        if (height > room() && y_ > top_)
            newPage();
    }
    void gap(double points) { y_ = qMin(y_ + pt(points), bottom_); }

    void addText(double x, double y, double w, const QString& text, const TextStyle& st,
        Qt::Alignment align = Qt::AlignLeft, Ink ink = Ink::Text)
    {
        PageItem item;
        item.kind = PageItem::Text;
        item.rect = QRectF(x, y, w, lh(st));
        item.text = text;
        item.style = st;
        item.align = align;
        item.ink = ink;
        pages_.last().items.append(item);
    }
    void addLine(QPointF a, QPointF b, Ink ink, double pen = 0.5, bool dashed = false)
    {
        PageItem item;
        item.kind = PageItem::Line;
        item.points = QPolygonF{a, b};
        item.ink = ink;
        item.pen = pen;
        item.dashed = dashed;
        pages_.last().items.append(item);
    }
    void addBox(const QRectF& r, Ink ink)
    {
        PageItem item;
        item.kind = PageItem::Box;
        item.rect = r;
        item.ink = ink;
        pages_.last().items.append(item);
    }

    // Lines of text flowing over pages.
    void flow(const QString& text, const TextStyle& st, double indent = 0)
    {
        const double h = lh(st);
        for (const QString& line : wrapText(text, width() - indent, st, m_)) {
            ensure(h);
            addText(left_ + indent, y_, width() - indent, line, st);
            y_ += h;
        }
    }

    void title(const ReportContent& c)
    {
        flow(c.title, titleStyle);
        if (!c.subtitle.isEmpty())
            flow(c.subtitle, subtitleStyle);
        gap(4);
        addLine({left_, y_}, {right_, y_}, Ink::Rule, 1);
        gap(6);
    }

    void heading(const QString& text)
    {
        // A heading never ends a page: it keeps its first lines with it.
        ensure(lh(headingStyle) + pt(4) + 3 * lh(cellStyle) + pt(10));
        // The gap comes out of the reserve above: of its 14 points this one uses 8 and the one
        // below the rule 4, so after a one-line heading three cell lines and 2 points are left.
        if (y_ > top_)
            gap(8);
        flow(text, headingStyle);
        addLine({left_, y_ + pt(1)}, {right_, y_ + pt(1)}, Ink::Rule, 0.5);
        gap(4);
    }

    void paragraph(const QString& text)
    {
        flow(text, bodyStyle);
        gap(3);
    }

    void table(const ReportTable& t)
    {
        const int columns = int(std::max<qsizetype>(t.header.size(),
            t.rows.isEmpty()
                ? 0
                : std::max_element(t.rows.begin(), t.rows.end(), [](const auto& a, const auto& b) {
                      return a.size() < b.size();
                  })->size()));
        if (columns == 0)
            return;
        // Widths are relative weights: 1 for a column that has none, and at least 0.01, so that no
        // column gets a zero or negative width. Weights 2, 1, 1 give a half and two quarters of
        // the text width.
        QList<double> weights = t.widths;
        while (weights.size() < columns)
            weights << 1;
        double total = 0;
        for (int c = 0; c < columns; ++c)
            total += qMax(0.01, weights[c]);
        QList<double> xs{left_};
        for (int c = 0; c < columns; ++c)
            xs << xs.last() + width() * qMax(0.01, weights[c]) / total;
        xs.last() = right_;
        const double pad = pt(2.5);

        auto cellLines = [&](const QString& text, int c, const TextStyle& st) {
            return wrapText(text, xs[c + 1] - xs[c] - 2 * pad, st, m_);
        };
        // Declared ahead of drawRow because the two call each other: a row that moves to a new
        // page repeats the header, and the header is drawn as a row.
        std::function<void()> drawHeader;
        auto drawRow = [&](const QStringList& cells, const TextStyle& base, int bold, bool header) {
            QList<QStringList> lines;
            int most = 1;
            for (int c = 0; c < columns; ++c) {
                const TextStyle st{base.size, base.bold || c < bold};
                lines << cellLines(cells.value(c), c, st);
                most = qMax(most, int(lines.last().size()));
            }
            const double h = lh(base);
            // The row goes on as many pages as it needs, a page's worth of lines at a time.
            int done = 0;
            while (done < most) {
                const int fit = int((room() - 2 * pad) / h);
                // A piece of a row needs room for two lines, or for one when only one is left,
                // before it starts low on a page. With room for 3 lines, a row of 5 puts 3 here,
                // then opens a page and puts 2 there. The header flag keeps the header from
                // drawing itself again.
                if (fit < qMin(most - done, 2) && y_ > top_) {
                    newPage();
                    if (!header && !t.header.isEmpty())
                        drawHeader();
                    continue;
                }
                // At the top of a page one line goes down even if none fits, so done grows with
                // each piece drawn.
                const int n = qMax(1, qMin(fit, most - done));
                const double rowHeight = n * h + 2 * pad;
                if (header)
                    addBox(QRectF(left_, y_, width(), rowHeight), Ink::HeaderFill);
                for (int c = 0; c < columns; ++c) {
                    const TextStyle st{base.size, base.bold || c < bold};
                    for (int k = done; k < done + n && k < lines[c].size(); ++k)
                        addText(xs[c] + pad, y_ + pad + (k - done) * h, xs[c + 1] - xs[c] - 2 * pad,
                            lines[c][k], st);
                }
                y_ += rowHeight;
                addLine({left_, y_}, {right_, y_}, Ink::Grid, 0.3);
                done += n;
            }
        };
        drawHeader = [&] { drawRow(t.header, headerStyle, 0, true); };
        if (!t.header.isEmpty()) {
            ensure(2 * (lh(headerStyle) + 2 * pad));
            drawHeader();
        }
        for (const QStringList& row : t.rows)
            drawRow(row, cellStyle, t.boldColumns, false);
        gap(5);
    }

    void chart(const ReportChart& c)
    {
        const double plotHeight = pt(130), band = pt(14), axis = lh(smallStyle),
                     legend = lh(smallStyle) + pt(4);
        // Keeps the graph on one page. The parts placed below add up to three small lines and 166
        // points, the reserve to three small lines and 170 points, so a new part or a larger gap
        // must be counted here too.
        const double need = lh(smallStyle) + pt(8) + plotHeight + pt(6) + band + axis + legend + pt(8);
        ensure(need);
        const double x0 = left_ + pt(34), x1 = right_ - pt(30);
        // The scales' names sit above the plot, clear of its highest marks.
        const double top = y_ + lh(smallStyle) + pt(8), bottom = top + plotHeight;
        // A run without a length counts as one second, which keeps xOf from dividing by zero.
        const double seconds = c.seconds > 0 ? c.seconds : 1;
        auto xOf = [&](double s) { return x0 + (x1 - x0) * qBound(0.0, s / seconds, 1.0); };

        // The scales: temperatures on the left, the power on the right.
        auto range = [&](bool temperature, double& lo, double& hi) {
            bool any = false;
            for (const RunSeries& s : c.series) {
                if (s.temperature != temperature || s.samples == 0)
                    continue;
                lo = any ? qMin(lo, s.minimum) : s.minimum;
                hi = any ? qMax(hi, s.maximum) : s.maximum;
                any = true;
            }
            if (!any)
                lo = 0, hi = 1;
            // A flat curve would give a scale of no height and a division by zero in yOf: a steady
            // 20 becomes 19 to 21. The 0 to 1 used without samples is wide enough and stays.
            if (hi - lo < 1)
                lo -= 1, hi += 1;
        };
        double tLo, tHi, pLo, pHi;
        range(true, tLo, tHi);
        range(false, pLo, pHi);
        const QList<double> tTicks = niceTicks(tLo, tHi, 5), pTicks = niceTicks(pLo, pHi, 5);
        // The ticks start at or below the lowest value but may stop short of the highest: 18 to
        // 430 gives 0, 200 and 400. Taking the wider limits, here 0 to 430, keeps both the curve
        // and the marks inside the frame.
        tLo = qMin(tLo, tTicks.first()), tHi = qMax(tHi, tTicks.last());
        pLo = qMin(pLo, pTicks.first()), pHi = qMax(pHi, pTicks.last());
        auto yOf = [&](double v, double lo, double hi) {
            return bottom - (bottom - top) * (v - lo) / (hi - lo);
        };

        addBox(QRectF(x0, top, x1 - x0, bottom - top), Ink::Grid);
        const double labelH = lh(smallStyle);
        for (double t : tTicks) {
            const double y = yOf(t, tLo, tHi);
            addLine({x0, y}, {x1, y}, Ink::Grid, 0.3);
            addText(left_, qBound(top_, y - labelH / 2, bottom_ - labelH), x0 - left_ - pt(3),
                displayDecimals(QString::number(t)), smallStyle, Qt::AlignRight);
        }
        for (double p : pTicks) {
            const double y = yOf(p, pLo, pHi);
            addText(x1 + pt(3), qBound(top_, y - labelH / 2, bottom_ - labelH), right_ - x1 - pt(3),
                displayDecimals(QString::number(p)), smallStyle, Qt::AlignLeft);
        }
        const double captionY = top - labelH - pt(6);
        addText(left_, captionY, (right_ - left_) / 2,
            elideText(c.temperatureAxis, (right_ - left_) / 2, smallStyle, m_), smallStyle);
        addText(left_ + (right_ - left_) / 2, captionY, (right_ - left_) / 2,
            elideText(c.powerAxis, (right_ - left_) / 2, smallStyle, m_), smallStyle, Qt::AlignRight);

        int k = 0;
        for (const RunSeries& s : c.series) {
            // The ink follows the series' place in the list and repeats after four. The legend
            // counts the same way, so k must also advance for a series that has no points.
            const Ink ink = Ink(int(Ink::Series0) + k++ % seriesInks);
            if (s.points.size() < 2) {
                for (const QPointF& p : s.points)
                    addLine({xOf(p.x()) - pt(1),
                                yOf(p.y(), s.temperature ? tLo : pLo, s.temperature ? tHi : pHi)},
                        {xOf(p.x()) + pt(1),
                            yOf(p.y(), s.temperature ? tLo : pLo, s.temperature ? tHi : pHi)},
                        ink, 1.2);
                continue;
            }
            PageItem line;
            line.kind = PageItem::Polyline;
            line.ink = ink;
            line.pen = 1;
            line.dashed = !s.temperature;
            for (const QPointF& p : s.points)
                line.points << QPointF(xOf(p.x()),
                    yOf(p.y(), s.temperature ? tLo : pLo, s.temperature ? tHi : pHi));
            pages_.last().items.append(line);
        }

        // The states under the lines, each span labelled where it has room.
        const double bandTop = bottom + pt(4);
        QHash<QString, int> shade;
        for (const StateSpan& span : c.states) {
            const double a = xOf(span.from), b = qMax(xOf(span.to), a + pt(0.5));
            // A state's number is its order of first appearance, and its parity picks the shade:
            // the third new state gets Band1 again, and a state that comes back keeps its shade.
            if (!shade.contains(span.state))
                shade.insert(span.state, int(shade.size()));
            addBox(QRectF(a, bandTop, b - a, band), shade.value(span.state) % 2 ? Ink::Band2 : Ink::Band1);
            if (b - a > pt(24) && !span.state.isEmpty())
                addText(a + pt(1.5), bandTop + (band - labelH) / 2, b - a - pt(3),
                    elideText(span.state, b - a - pt(3), smallStyle, m_), smallStyle);
        }
        addText(left_, bandTop + (band - labelH) / 2, x0 - left_ - pt(3),
            elideText(c.stateCaption, x0 - left_ - pt(3), smallStyle, m_), smallStyle, Qt::AlignRight);

        // Time along the bottom.
        const double timeTop = bandTop + band + pt(1);
        const QList<double> ticks = timeTicks(seconds);
        for (double t : ticks) {
            if (t < 0 || t > seconds)
                continue;
            const double x = xOf(t);
            addLine({x, bottom}, {x, bottom + pt(2)}, Ink::Rule, 0.4);
            const QString label = c.start.isValid()
                                      ? c.start.addSecs(qint64(t)).toString(QStringLiteral("hh:mm:ss"))
                                      : QString::number(t);
            const double w = m_.width(label, smallStyle) + pt(2);
            addText(qBound(left_, x - w / 2, right_ - w), timeTop, w, label, smallStyle, Qt::AlignHCenter);
        }

        // Legend.
        double lx = x0;
        const double ly = timeTop + labelH + pt(3);
        k = 0;
        for (const RunSeries& s : c.series) {
            const Ink ink = Ink(int(Ink::Series0) + k++ % seriesInks);
            const double w = qMin(m_.width(s.name, smallStyle), x1 - x0 - pt(16));
            if (lx + pt(14) + w > x1 && lx > x0)
                break; // no room left: the table under the graph names every line anyway
            addLine({lx, ly + labelH / 2}, {lx + pt(10), ly + labelH / 2}, ink, 1.2, !s.temperature);
            addText(lx + pt(12), ly, w + pt(1), elideText(s.name, w + pt(1), smallStyle, m_), smallStyle);
            lx += pt(12) + w + pt(10);
        }
        y_ = ly + labelH + pt(6);
    }

    void footers(const QString& footer, const QList<ReportBlock>&)
    {
        // Reads the final count, so pages added after this call would have no footer and make the
        // totals wrong.
        const int n = int(pages_.size());
        const double h = lh(smallStyle);
        const double y = bottom_ + pt(8);
        for (int i = 0; i < n; ++i) {
            const QString page = QStringLiteral("%1 / %2").arg(i + 1).arg(n);
            const double pw = m_.width(page, smallStyle) + pt(2);
            PageItem rule;
            rule.kind = PageItem::Line;
            rule.points = QPolygonF{{left_, y - pt(2)}, {right_, y - pt(2)}};
            rule.ink = Ink::Grid;
            rule.pen = 0.3;
            pages_[i].items.append(rule);
            PageItem left;
            left.rect = QRectF(left_, y, width() - pw - pt(8), h);
            left.text = elideText(footer, left.rect.width(), smallStyle, m_);
            left.style = smallStyle;
            pages_[i].items.append(left);
            PageItem right;
            right.rect = QRectF(right_ - pw, y, pw, h);
            right.text = page;
            right.style = smallStyle;
            right.align = Qt::AlignRight;
            pages_[i].items.append(right);
        }
    }

    QList<ReportPage> take() { return std::move(pages_); }

private:
    PageSpec s_;
    // Held by reference: the measure must outlive the layout.
    const TextMeasure& m_;
    double left_, right_, top_, bottom_;
    double y_ = 0;
    QList<ReportPage> pages_;
};

} // namespace

QStringList wrapText(const QString& text, double width, const TextStyle& style, const TextMeasure& measure)
{
    // Words join the line while it still fits; the first that doesn't closes it. Runs of blanks
    // shrink to one, and an empty paragraph gives one empty line, so the result is never empty.
    QStringList out;
    const QStringList paragraphs =
        QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(u'\n');
    for (const QString& para : paragraphs) {
        QString line;
        const QStringList words = para.split(u' ', Qt::SkipEmptyParts);
        for (const QString& word : words) {
            const QString tried = line.isEmpty() ? word : line + u' ' + word;
            if (measure.width(tried, style) <= width) {
                line = tried;
                continue;
            }
            if (!line.isEmpty())
                out << line;
            line.clear();
            if (measure.width(word, style) <= width) {
                line = word;
                continue;
            }
            QStringList pieces = breakWord(word, width, style, measure);
            // The last piece stays open so that the following words can join it. takeLast() needs
            // a piece to take: a word here has at least one character, so breakWord returns one or
            // more.
            line = pieces.takeLast();
            out << pieces;
        }
        out << line;
    }
    return out;
}

QString elideText(const QString& text, double width, const TextStyle& style, const TextMeasure& measure)
{
    QString one = text;
    one.replace(u'\n', u' ');
    if (measure.width(one, style) <= width)
        return one;
    const QString dots = QStringLiteral("\u2026");
    // Binary search for the longest start that fits with the dots, on the premise that a longer
    // text isn't narrower. mid is rounded up, or lo would stay put when hi is lo + 1.
    qsizetype lo = 0, hi = one.size();
    while (lo < hi) {
        const qsizetype mid = (lo + hi + 1) / 2;
        if (measure.width(one.left(mid) + dots, style) <= width)
            lo = mid;
        else
            hi = mid - 1;
    }
    if (lo > 0 && one[lo - 1].isHighSurrogate())
        --lo;
    return lo == 0 ? QString() : one.left(lo) + dots;
}

QList<double> timeTicks(double seconds)
{
    // Whole seconds, minutes or hours: about five to eight marks.
    const double steps[] = {1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 10800, 21600};
    double step = steps[std::size(steps) - 1];
    // The first step that cuts the run into at most eight parts wins: 600 s takes 120 s, as 60 s
    // would make ten parts, and gives six marks from 0 to 600.
    for (double s : steps)
        if (seconds / s <= 8) {
            step = s;
            break;
        }
    QList<double> ticks;
    for (double t = 0; t <= seconds + 1e-9 && ticks.size() < 50; t += step)
        ticks << t;
    return ticks;
}

QList<double> niceTicks(double low, double high, int count)
{
    // Without a span the low value is the only tick, so the list still has an entry; chart()
    // relies on that for first() and last().
    if (!(high > low) || count < 2)
        return {low};
    const double raw = (high - low) / (count - 1);
    // The step is a round multiple of the power of ten at or below the raw step. For 0 to 100 and
    // a count of 5, raw is 25 and magnitude 10, so the factor 2.5 gives ticks at 0, 25, 50, 75 and
    // 100.
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    double step = magnitude;
    for (double f : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (f * magnitude >= raw) {
            step = f * magnitude;
            break;
        }
    QList<double> ticks;
    // Starts at the multiple at or below low and may go up to half a step past high. Repeated
    // adding can leave a tiny remainder where 0 should be, which would show in the label, so it is
    // set to 0.
    for (double t = std::floor(low / step) * step; t <= high + step * 0.5 && ticks.size() < 50; t += step)
        ticks << (std::abs(t) < step * 1e-9 ? 0.0 : t);
    return ticks;
}

QList<ReportPage> layoutReport(const ReportContent& content, const PageSpec& page, const TextMeasure& measure)
{
    Layout l(page, measure);
    l.title(content);
    for (const ReportBlock& b : content.blocks) {
        switch (b.kind) {
        case ReportBlock::Heading: l.heading(b.text); break;
        case ReportBlock::Paragraph: l.paragraph(b.text); break;
        case ReportBlock::Table: l.table(b.table); break;
        case ReportBlock::Chart: l.chart(b.chart); break;
        }
    }
    l.footers(content.footer, content.blocks);
    return l.take();
}

} // namespace vestrel::service
