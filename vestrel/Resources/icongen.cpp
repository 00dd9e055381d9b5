// Draws the program's pictures: the window icon, the logo and every button and LED
// icon, for a black background, and the menu icon in app/ (an SVG and the PNG sizes
// menus use). Run it to regenerate the committed pictures:
//   cmake --build <build> --target icongen && <build>/bin/icongen vestrel/Resources
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>
#include <cstdio>
#include <functional>

namespace {

// Icons are scaled by S / 100, so the centre of a drawing, 50, lands on pixel 48.
constexpr int S = 96; // icon canvas; drawings use a 0..100 coordinate space

// Palette shared by the drawings below. Lilac is also the tile's border colour in the SVG, so a
// change here reaches both forms of the menu icon.
const QColor lilac(173, 173, 239);
const QColor green(0, 230, 90);
const QColor amber(255, 179, 0);
const QColor red(235, 40, 35);
const QColor steel(150, 165, 190);
const QColor sky(80, 170, 255);

// Round caps carry a line half the pen width past both end points, so drawings must leave that
// much room. They also turn a single point into a round dot.
QPen pen(const QColor& c, qreal w) { return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// Walks once around the centre with four points to a tooth, then adds the hole as a second closed
// shape in the same path.
QPainterPath gearPath(QPointF c, qreal outer, qreal inner, int teeth, qreal hole)
{
    QPainterPath p;
    const int n = teeth * 4;
    for (int i = 0; i < n; ++i) {
        const qreal a = 2 * M_PI * i / n;
        // Of each four points the first two lie on the outer radius and the next two on the inner
        // one. With 10 teeth there are 40 points 9 degrees apart: points 0 and 1 make a tooth top,
        // 2 and 3 the gap after it.
        const qreal r = (i % 4 < 2) ? outer : inner;
        const QPointF pt(c.x() + r * qCos(a), c.y() + r * qSin(a));
        if (i == 0)
            p.moveTo(pt);
        else
            p.lineTo(pt);
    }
    p.closeSubpath();
    p.addEllipse(c, hole, hole);
    // With odd-even filling the area inside the hole is crossed twice and stays empty, whatever
    // direction the two outlines run in.
    p.setFillRule(Qt::OddEvenFill);
    return p;
}

// The two points must differ, because their distance is the divisor for the direction. It returns
// with no pen and with the brush set to the arrow's colour, so callers set their own again before
// drawing more.
void arrow(QPainter& p, QPointF from, QPointF to, const QColor& c, qreal w)
{
    p.setPen(pen(c, w));
    p.drawLine(from, to);
    const QPointF d = to - from;
    const qreal len = std::hypot(d.x(), d.y());
    // u points along the arrow and n at right angles to it, both of length 1, so the head comes
    // out right for any direction.
    const QPointF u(d.x() / len, d.y() / len), n(-u.y(), u.x());
    const qreal h = w * 2.2;
    // The tip goes a little beyond the end point and hides the line's round cap. For width 7, h is
    // 15.4: an arrow down to (50, 40) has its tip at y 46.16 and its base at y 24.6, reaching 15.4
    // to each side.
    QPolygonF head{to + u * h * 0.4, to - u * h + n * h, to - u * h - n * h};
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(head);
}

// Pins stick out 9 units and their caps 2 more, so the body needs 11 free units on every side. It
// returns with no pen, so text or lines drawn afterwards need a new one.
void chip(QPainter& p, QRectF body, const QColor& c)
{
    p.setPen(pen(c, 4));
    const int pins = 4;
    for (int i = 0; i < pins; ++i) {
        // The half step centres each pin in its quarter of the side: a body from 24 to 76 gets
        // pins at 30.5, 43.5, 56.5 and 69.5. Top and left positions are worked out apart because
        // the body need not be square.
        const qreal t = body.left() + body.width() * (i + 0.5) / pins;
        const qreal u = body.top() + body.height() * (i + 0.5) / pins;
        p.drawLine(QPointF(t, body.top() - 9), QPointF(t, body.top()));
        p.drawLine(QPointF(t, body.bottom()), QPointF(t, body.bottom() + 9));
        p.drawLine(QPointF(body.left() - 9, u), QPointF(body.left(), u));
        p.drawLine(QPointF(body.right(), u), QPointF(body.right() + 9, u));
    }
    // The body comes after the pins so that its fill covers their inner ends.
    p.setBrush(QColor(30, 34, 48));
    p.drawRoundedRect(body, 4, 4);
    p.setBrush(c);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(body.left() + 8, body.top() + 8), 3, 3);
}

// The outline cuts the top right corner from (62, 8) to (78, 24), and the last two lines close
// that cut into a folded triangle. Pen and brush stay set on return.
void document(QPainter& p, const QColor& c)
{
    QPainterPath d;
    d.moveTo(22, 8);
    d.lineTo(62, 8);
    d.lineTo(78, 24);
    d.lineTo(78, 92);
    d.lineTo(22, 92);
    d.closeSubpath();
    p.setPen(pen(c, 4));
    p.setBrush(QColor(25, 28, 40));
    p.drawPath(d);
    p.drawLine(QPointF(62, 8), QPointF(62, 24));
    p.drawLine(QPointF(62, 24), QPointF(78, 24));
}

// The colour is read only when lit, so an unlit LED can be given a default QColor.
void led(QPainter& p, const QColor& c, bool lit)
{
    // The focus lies up and left of the centre, which puts the bright spot there. The farthest
    // edge of the disc is about 44.8 from the gradient's centre, so radius 46 shades all of it.
    QRadialGradient g(QPointF(42, 40), 46, QPointF(38, 34));
    if (lit) {
        g.setColorAt(0, Qt::white);
        g.setColorAt(0.25, c.lighter(130));
        g.setColorAt(0.8, c);
        g.setColorAt(1, c.darker(220));
    } else {
        g.setColorAt(0, QColor(110, 110, 120));
        g.setColorAt(0.5, QColor(55, 55, 62));
        g.setColorAt(1, QColor(25, 25, 30));
    }
    // The halo is painted first so the disc covers its middle. Full strength lasts to 0.6 of
    // radius 50, which is 30, just inside the disc's edge at 32. From there it fades to nothing at
    // the canvas edge.
    if (lit) { // halo
        QRadialGradient halo(QPointF(50, 50), 50);
        QColor h = c;
        h.setAlpha(110);
        halo.setColorAt(0.6, h);
        h.setAlpha(0);
        halo.setColorAt(1, h);
        p.setPen(Qt::NoPen);
        p.setBrush(halo);
        p.drawEllipse(QPointF(50, 50), 50, 50);
    }
    p.setPen(pen(QColor(20, 20, 20), 3));
    p.setBrush(g);
    p.drawEllipse(QPointF(50, 50), 32, 32);
}

// Both states share one geometry and differ only in colours, so the picture does not shift when
// one replaces the other.
void digitalInput(QPainter& p, bool on)
{
    p.setPen(pen(on ? sky : QColor(90, 95, 110), 5));
    p.setBrush(QColor(20, 24, 34));
    p.drawRoundedRect(QRectF(14, 14, 72, 72), 12, 12);
    // Radius 26 just takes in the rounded corners of the inner square, which lie about 25.8 from
    // the centre.
    QRadialGradient g(QPointF(50, 50), 26);
    g.setColorAt(0, on ? QColor(200, 240, 255) : QColor(70, 72, 80));
    g.setColorAt(1, on ? sky : QColor(40, 42, 50));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(30, 30, 40, 40), 6, 6);
}

// Closed outline from the middle of the base up the left side, over a small side tongue to the
// tip, and down the right. Since y grows downwards, heights are subtracted from the base. w is
// about half the full width. The tip is at (cx + 0.2 w, base - h): for 50, 94, 36, 88 that is
// (57.2, 6).
QPainterPath flamePath(qreal cx, qreal base, qreal w, qreal h)
{
    QPainterPath f;
    f.moveTo(cx, base);
    f.cubicTo(cx - w, base, cx - w * 1.05, base - h * 0.45, cx - w * 0.35, base - h * 0.7);
    f.cubicTo(cx - w * 0.2, base - h * 0.5, cx - w * 0.05, base - h * 0.55, cx - w * 0.05, base - h * 0.75);
    f.cubicTo(cx, base - h * 0.9, cx + w * 0.25, base - h, cx + w * 0.2, base - h);
    f.cubicTo(cx + w * 0.3, base - h * 0.75, cx + w * 1.05, base - h * 0.55, cx + w * 0.9, base - h * 0.25);
    // The last curve ends on the starting point, so the shape needs no closing line.
    f.cubicTo(cx + w * 0.85, base - h * 0.05, cx + w * 0.5, base, cx, base);
    return f;
}

// Paints the outline twice, large and then small on top, each with its own gradient. The gradients
// use absolute positions and so must be built from the same base and height as the shape.
// saveAppSvg repeats these colours and proportions, so change both together.
void flame(QPainter& p, qreal cx, qreal base, qreal w, qreal h)
{
    QLinearGradient g(0, base, 0, base - h);
    g.setColorAt(0, QColor(255, 230, 90));
    g.setColorAt(0.45, QColor(255, 140, 0));
    g.setColorAt(1, QColor(220, 30, 10));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(flamePath(cx, base, w, h));
    // The inner flame runs from 0.04 h to 0.49 h above the base, so a gradient over half the
    // height covers it.
    QLinearGradient core(0, base, 0, base - h * 0.5);
    core.setColorAt(0, QColor(255, 255, 220));
    core.setColorAt(1, QColor(255, 210, 60));
    p.setBrush(core);
    p.drawPath(flamePath(cx + w * 0.05, base - h * 0.04, w * 0.45, h * 0.45));
}

using Draw = std::function<void(QPainter&)>;

// The size is in pixels and the scale is pixels per drawing unit, so one drawing can serve several
// sizes. A failed write is reported on stderr and returned as false, leaving the caller free to go
// on.
bool save(const QString& folder, const QString& name, QSize size, qreal scale, const Draw& draw)
{
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be cleared before painting.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(scale, scale);
    draw(p);
    // Painting must be finished before the image is saved.
    p.end();
    const QString path = QDir(folder).filePath(name);
    // The file format follows from the suffix of the name.
    if (!img.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

bool icon(const QString& folder, const char* name, const Draw& draw)
{
    return save(folder, QString::fromLatin1(name), QSize(S, S), S / 100.0, draw);
}

// The menu icon: the window icon's flame on a dark tile, so it shows on light and dark
// menus alike. The tile and the flames, in the 0..100 space.
const QRectF tile(4, 4, 92, 92);
// Used as the corner radius in both the painted tile and the SVG.
constexpr qreal tileRadius = 18;
// Runs from y 4 to y 96, the tile's top and bottom edges, so it has to move with the tile.
QLinearGradient tileGradient()
{
    QLinearGradient g(0, 4, 0, 96);
    g.setColorAt(0, QColor(46, 50, 72));
    g.setColorAt(1, QColor(14, 16, 26));
    return g;
}
// Arguments of flamePath in their order, kept together so that the PNG and SVG forms get the same
// flame.
struct FlameSpec {
    qreal cx, base, w, h;
};
// The base is at y 86 and the tip at (56, 14), inside the tile, which spans 4 to 96.
constexpr FlameSpec appFlame{50, 86, 30, 72};

void appIcon(QPainter& p)
{
    p.setPen(pen(lilac, 2));
    p.setBrush(tileGradient());
    p.drawRoundedRect(tile, tileRadius, tileRadius);
    flame(p, appFlame.cx, appFlame.base, appFlame.w, appFlame.h);
}

// Fixed two decimals with a point in any locale, as SVG needs: 0.45 stays "0.45" and 4 becomes
// "4.00".
QString number(qreal v) { return QString::number(v, 'f', 2); }

// Turns a painter path into SVG path data. The single Z at the end suits a path made of one closed
// shape, as flamePath returns.
QString svgPath(const QPainterPath& path)
{
    QString d;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            d += QStringLiteral("M%1 %2 ").arg(number(e.x), number(e.y));
        } else if (e.isLineTo()) {
            d += QStringLiteral("L%1 %2 ").arg(number(e.x), number(e.y));
        } else if (e.isCurveTo()) {
            // Qt stores a cubic curve as three elements: the first control point, marked as the
            // curve, then the second control point and the end point as plain data.
            const QPainterPath::Element c2 = path.elementAt(i + 1), end = path.elementAt(i + 2);
            d += QStringLiteral("C%1 %2 %3 %4 %5 %6 ")
                     .arg(number(e.x), number(e.y), number(c2.x), number(c2.y), number(end.x), number(end.y));
            // Skips the two data elements, and the loop's own step passes the first. A flame of
            // one move and five curves has 16 elements and gives one M and five C commands.
            i += 2;
        }
    }
    return d + QLatin1Char('Z');
}

// The id has to match the url(#...) that uses it. User space units keep the coordinates absolute,
// as they are in the painter's gradients.
QString svgGradient(const char* id, const QLinearGradient& g)
{
    QString out = QStringLiteral("  <linearGradient id=\"%1\" gradientUnits=\"userSpaceOnUse\" "
                                 "x1=\"%2\" y1=\"%3\" x2=\"%4\" y2=\"%5\">\n")
                      .arg(QLatin1String(id), number(g.start().x()), number(g.start().y()),
                          number(g.finalStop().x()), number(g.finalStop().y()));
    // name() writes #rrggbb without alpha, which is enough because these gradient colours are
    // opaque.
    for (const auto& [at, colour] : g.stops())
        out += QStringLiteral("    <stop offset=\"%1\" stop-color=\"%2\"/>\n").arg(number(at), colour.name());
    return out + QStringLiteral("  </linearGradient>\n");
}

// The same drawing as appIcon, as a scalable picture.
bool saveAppSvg(const QString& path)
{
    // From here to the core's stops this mirrors flame(), since a painted gradient cannot be read
    // back from there.
    const FlameSpec f = appFlame;
    QLinearGradient outer(0, f.base, 0, f.base - f.h);
    outer.setColorAt(0, QColor(255, 230, 90));
    outer.setColorAt(0.45, QColor(255, 140, 0));
    outer.setColorAt(1, QColor(220, 30, 10));
    QLinearGradient core(0, f.base, 0, f.base - f.h * 0.5);
    core.setColorAt(0, QColor(255, 255, 220));
    core.setColorAt(1, QColor(255, 210, 60));
    // The view box is the same 0..100 space the painter uses, so coordinates are written unscaled.
    QString svg = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
                                 "viewBox=\"0 0 100 100\">\n"
                                 "  <title>Vestrel</title>\n"
                                 "  <defs>\n");
    svg += svgGradient("tile", tileGradient()) + svgGradient("flame", outer) + svgGradient("core", core);
    svg += QStringLiteral("  </defs>\n");
    svg += QStringLiteral("  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" rx=\"%5\" "
                          "fill=\"url(#tile)\" stroke=\"%6\" stroke-width=\"2\"/>\n")
               .arg(number(tile.x()), number(tile.y()), number(tile.width()), number(tile.height()),
                   number(tileRadius), lilac.name());
    // SVG paints in document order, so the outer flame must come after the tile and before the
    // core.
    svg += QStringLiteral("  <path fill=\"url(#flame)\" d=\"%1\"/>\n")
               .arg(svgPath(flamePath(f.cx, f.base, f.w, f.h)));
    svg += QStringLiteral("  <path fill=\"url(#core)\" d=\"%1\"/>\n")
               .arg(svgPath(flamePath(f.cx + f.w * 0.05, f.base - f.h * 0.04, f.w * 0.45, f.h * 0.45)));
    svg += QStringLiteral("</svg>\n");
    QFile file(path);
    // The write counts as done only if it took as many bytes as the UTF-8 text has. A failed open
    // or a short write returns false.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(svg.toUtf8()) != svg.toUtf8().size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

bool appIcons(const QString& folder)
{
    const QString app = QDir(folder).filePath(QStringLiteral("app"));
    // Creates the folder if needed, and has to come before the files are written into it.
    QDir().mkpath(app);
    bool ok = saveAppSvg(QDir(app).filePath(QStringLiteral("vestrel.svg")));
    // Each size is drawn afresh from the shapes instead of shrunk from a larger picture. The scale
    // at 16 pixels is 0.16, at 256 it is 2.56.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        ok &= save(app, QStringLiteral("vestrel-%1.png").arg(size), QSize(size, size), size / 100.0, appIcon);
    return ok;
}

} // namespace

int main(int argc, char* argv[])
{
    // Must be set before the application object is built, which is when Qt picks its platform. It
    // lets the tool run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Without an argument the pictures go to the current folder.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    // &= evaluates its right side even after a failure, so every picture is tried and one failure
    // still shows in the exit code.
    bool ok = true;

    ok &= icon(out, "fire.png", [](QPainter& p) { flame(p, 50, 94, 36, 88); });
    ok &= appIcons(out);

    // Logo, 4:1: a flame and the program's name.
    ok &= save(out, QStringLiteral("logo.png"), QSize(800, 200), 1.0, [](QPainter& p) {
        // The scale is 1, so these are pixels. The flame stays left of about x 175, clear of the
        // text that starts at 190.
        flame(p, 110, 182, 62, 165);
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(104);
        f.setBold(true);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 4);
        p.setFont(f);
        QLinearGradient g(0, 30, 0, 150);
        g.setColorAt(0, QColor(225, 225, 255));
        g.setColorAt(1, lilac);
        // Text takes its colour from the pen, so the gradient is passed as the pen's brush.
        p.setPen(QPen(QBrush(g), 1));
        p.drawText(QRectF(190, 10, 610, 140), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("VESTREL"));
        QFont s(QStringLiteral("DejaVu Sans"));
        s.setPixelSize(30);
        s.setLetterSpacing(QFont::AbsoluteSpacing, 3);
        p.setFont(s);
        p.setPen(amber);
        p.drawText(QRectF(196, 140, 600, 45), Qt::AlignLeft | Qt::AlignVCenter,
            QStringLiteral("pellet stove service tool"));
    });

    // Hardware test: a test probe touching a board trace.
    ok &= icon(out, "setup.png", [](QPainter& p) {
        p.setPen(pen(green, 5));
        p.drawLine(QPointF(8, 84), QPointF(40, 84));
        p.drawLine(QPointF(40, 84), QPointF(52, 72));
        p.drawLine(QPointF(52, 72), QPointF(92, 72));
        p.setBrush(green);
        p.drawEllipse(QPointF(52, 72), 5, 5);
        p.save();
        // Moves the origin to the contact point and tilts the probe 50 degrees anticlockwise. It
        // can then be drawn upright, with its tip at 0, 0; its far end lands near (4.5, 32), at
        // the upper left.
        p.translate(52, 72);
        p.rotate(-50);
        p.setPen(pen(steel, 3));
        p.drawLine(QPointF(0, 0), QPointF(0, -16));
        p.setPen(Qt::NoPen);
        p.setBrush(red);
        p.drawRoundedRect(QRectF(-9, -62, 18, 46), 6, 6);
        p.setBrush(QColor(120, 20, 20));
        p.drawRect(QRectF(-9, -36, 18, 5));
        // The amber marks below are in canvas coordinates again.
        p.restore();
        p.setPen(pen(amber, 3));
        p.drawLine(QPointF(62, 34), QPointF(72, 26));
        p.drawLine(QPointF(66, 44), QPointF(80, 42));
    });

    ok &= icon(out, "doublegear.png", [](QPainter& p) {
        p.setPen(pen(QColor(40, 40, 60), 2));
        p.setBrush(steel);
        p.drawPath(gearPath(QPointF(38, 58), 32, 24, 10, 9));
        p.setBrush(amber);
        // Drawn second so its teeth lie over the large gear's. The centres are about 46.9 apart
        // and the outer radii add up to 54, so the teeth overlap.
        p.drawPath(gearPath(QPointF(74, 28), 22, 16, 8, 6));
    });

    ok &= icon(out, "microcontroller.png", [](QPainter& p) {
        chip(p, QRectF(24, 24, 52, 52), green);
        // chip() leaves no pen set, and the text would not show without one.
        p.setPen(lilac);
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(15);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRectF(24, 24, 52, 52), Qt::AlignCenter, QStringLiteral("COM"));
    });

    ok &= icon(out, "viewgraphics.png", [](QPainter& p) {
        p.setPen(pen(lilac, 4));
        p.drawLine(QPointF(12, 10), QPointF(12, 88));
        p.drawLine(QPointF(12, 88), QPointF(92, 88));
        p.setPen(pen(QColor(60, 60, 90), 1.5));
        // Gives grid lines at 28, 48 and 68, stopping short of 88, where the axis already is.
        for (int y = 28; y < 88; y += 20)
            p.drawLine(QPointF(14, y), QPointF(92, y));
        p.setPen(pen(amber, 4.5));
        p.drawPolyline(QPolygonF{{16, 70}, {30, 52}, {44, 60}, {58, 30}, {72, 40}, {88, 18}});
        p.setPen(pen(green, 4));
        p.drawPolyline(QPolygonF{{16, 80}, {32, 76}, {48, 78}, {64, 66}, {88, 62}});
    });

    // Live status: a dial with its needle.
    ok &= icon(out, "debug.png", [](QPainter& p) {
        // The square's centre, (50, 56), is the centre of the arcs and the pivot of the needle.
        // QPainter counts angles in sixteenths of a degree, anticlockwise from the right, so 120
        // to 180 degrees is the left third.
        const QRectF r(8, 14, 84, 84);
        p.setPen(pen(QColor(60, 60, 90), 9));
        p.drawArc(r, 0, 180 * 16);
        p.setPen(pen(green, 9));
        p.drawArc(r, 120 * 16, 60 * 16);
        p.setPen(pen(amber, 9));
        p.drawArc(r, 60 * 16, 60 * 16);
        p.setPen(pen(red, 9));
        p.drawArc(r, 0, 60 * 16);
        p.setPen(pen(lilac, 5));
        p.drawLine(QPointF(50, 56), QPointF(72, 30));
        p.setPen(Qt::NoPen);
        p.setBrush(lilac);
        p.drawEllipse(QPointF(50, 56), 7, 7);
        p.setPen(pen(steel, 3));
        p.drawLine(QPointF(20, 76), QPointF(80, 76));
        p.drawLine(QPointF(30, 86), QPointF(70, 86));
    });

    // Administrator: a key.
    ok &= icon(out, "admin.png", [](QPainter& p) {
        p.setPen(pen(amber, 8));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(30, 36), 17, 17);
        // The shaft starts about 18.4 from the ring's centre, where the wide pen joins it to the
        // ring of radius 17. The two teeth start on the shaft and leave it at right angles.
        p.drawLine(QPointF(43, 49), QPointF(84, 90));
        p.drawLine(QPointF(66, 72), QPointF(76, 62));
        p.drawLine(QPointF(76, 82), QPointF(84, 74));
    });

    ok &= icon(out, "language.png", [](QPainter& p) {
        p.setPen(pen(sky, 4));
        p.setBrush(QColor(15, 30, 55));
        p.drawEllipse(QPointF(50, 50), 40, 40);
        // Without this the inner ellipse would be filled as well.
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(32, 10, 36, 80));
        p.drawLine(QPointF(50, 10), QPointF(50, 90));
        p.drawLine(QPointF(10, 50), QPointF(90, 50));
        // The lower part of one ellipse and the upper part of another: the first bends down to y
        // 44, the second up to y 56, like parallels on either side of the equator.
        p.drawArc(QRectF(16, 4, 68, 40), 200 * 16, 140 * 16);
        p.drawArc(QRectF(16, 56, 68, 40), 20 * 16, 140 * 16);
    });

    // Back to the home page: a curved arrow.
    ok &= icon(out, "esc.png", [](QPainter& p) {
        p.setPen(pen(lilac, 9));
        // drawPath would otherwise fill the open curve as if its ends were joined.
        p.setBrush(Qt::NoBrush);
        QPainterPath a;
        a.moveTo(34, 38);
        a.lineTo(62, 38);
        a.cubicTo(92, 38, 92, 84, 62, 84);
        a.lineTo(30, 84);
        p.drawPath(a);
        p.setPen(Qt::NoPen);
        p.setBrush(lilac);
        p.drawPolygon(QPolygonF{{12, 38}, {38, 18}, {38, 58}});
    });

    ok &= icon(out, "automatic.png", [](QPainter& p) {
        p.setPen(pen(green, 7));
        p.setBrush(Qt::NoBrush);
        // Starts at 30 degrees and runs anticlockwise for 280, leaving a gap of 80 on the right.
        // The head below covers the start, near (84.6, 30).
        p.drawArc(QRectF(10, 10, 80, 80), 30 * 16, 280 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(green);
        p.drawPolygon(QPolygonF{{92, 18}, {94, 44}, {70, 34}});
        p.setBrush(amber);
        p.drawPolygon(QPolygonF{{40, 32}, {40, 68}, {68, 50}});
    });

    ok &= icon(out, "uppage.png", [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(lilac);
        p.drawPolygon(QPolygonF{{50, 12}, {88, 56}, {64, 56}, {64, 88}, {36, 88}, {36, 56}, {12, 56}});
    });
    ok &= icon(out, "downpage.png", [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(lilac);
        // The up arrow mirrored about y 50: each y becomes 100 - y.
        p.drawPolygon(QPolygonF{{50, 88}, {88, 44}, {64, 44}, {64, 12}, {36, 12}, {36, 44}, {12, 44}});
    });

    // Store on the board: a chip receiving an arrow.
    ok &= icon(out, "memo.png", [](QPainter& p) {
        chip(p, QRectF(22, 50, 56, 34), green);
        // Drawn after the chip because the head reaches y 46, over the top pins that begin at y
        // 41.
        arrow(p, QPointF(50, 4), QPointF(50, 40), amber, 7);
    });

    // Read all: an eye.
    ok &= icon(out, "viewall.png", [](QPainter& p) {
        QPainterPath eye;
        eye.moveTo(6, 50);
        // The curves peak at y 24.5 and 75.5, which leaves room for the iris from 33 to 67.
        eye.cubicTo(28, 16, 72, 16, 94, 50);
        eye.cubicTo(72, 84, 28, 84, 6, 50);
        p.setPen(pen(lilac, 5));
        p.setBrush(QColor(20, 22, 36));
        p.drawPath(eye);
        p.setPen(Qt::NoPen);
        p.setBrush(sky);
        p.drawEllipse(QPointF(50, 50), 17, 17);
        p.setBrush(Qt::black);
        p.drawEllipse(QPointF(50, 50), 8, 8);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(44, 44), 4, 4);
    });

    // Write all: a list and a pencil.
    ok &= icon(out, "setall.png", [](QPainter& p) {
        p.setPen(pen(lilac, 6));
        // The last line stops at 34 instead of 54 to leave room for the pencil, whose tip lands
        // near (51.6, 76.4).
        for (int y : {18, 38, 58, 78})
            p.drawLine(QPointF(10, y), QPointF(y == 78 ? 34 : 54, y));
        p.save();
        p.translate(70, 58);
        p.rotate(45);
        p.setPen(Qt::NoPen);
        p.setBrush(amber);
        p.drawRect(QRectF(-8, -40, 16, 50));
        p.setBrush(QColor(240, 200, 160));
        p.drawPolygon(QPolygonF{{-8, 10}, {8, 10}, {0, 26}});
        p.setBrush(QColor(60, 60, 60));
        // The lead's base at y 20 is 6 wide, exactly the width of the wooden cone there, so the
        // edges line up.
        p.drawPolygon(QPolygonF{{-3, 20}, {3, 20}, {0, 26}});
        p.setBrush(red);
        p.drawRect(QRectF(-8, -46, 16, 6));
        p.restore();
    });

    ok &= icon(out, "writetofile.png", [](QPainter& p) {
        document(p, lilac);
        arrow(p, QPointF(50, 30), QPointF(50, 78), green, 7);
    });

    ok &= icon(out, "lens.png", [](QPainter& p) {
        p.setPen(pen(steel, 11));
        // The handle goes first so that the rim covers its round end.
        p.drawLine(QPointF(62, 62), QPointF(88, 88));
        p.setPen(pen(lilac, 7));
        // Partly transparent, so the glass tints whatever background the icon is shown on.
        p.setBrush(QColor(40, 80, 130, 120));
        p.drawEllipse(QPointF(40, 40), 27, 27);
        p.setPen(pen(QColor(255, 255, 255, 160), 4));
        p.drawArc(QRectF(24, 24, 32, 32), 100 * 16, 70 * 16);
    });

    ok &= icon(out, "redled.png", [](QPainter& p) { led(p, QColor(240, 30, 20), true); });
    ok &= icon(out, "greenled.png", [](QPainter& p) { led(p, QColor(30, 220, 60), true); });
    ok &= icon(out, "yellowled.png", [](QPainter& p) { led(p, QColor(250, 200, 20), true); });
    // The colour is not read for an unlit LED.
    ok &= icon(out, "ledoff.png", [](QPainter& p) { led(p, QColor(), false); });
    ok &= icon(out, "digitalinput.png", [](QPainter& p) { digitalInput(p, true); });
    ok &= icon(out, "digitalinputoff.png", [](QPainter& p) { digitalInput(p, false); });

    ok &= icon(out, "rec.png", [](QPainter& p) {
        p.setPen(pen(lilac, 5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(50, 50), 42, 42);
        p.setPen(Qt::NoPen);
        p.setBrush(red);
        p.drawEllipse(QPointF(50, 50), 28, 28);
    });
    ok &= icon(out, "stop.png", [](QPainter& p) {
        p.setPen(pen(lilac, 5));
        p.setBrush(Qt::NoBrush);
        // The same ring as in the icon above, so the two match side by side.
        p.drawEllipse(QPointF(50, 50), 42, 42);
        p.setPen(Qt::NoPen);
        p.setBrush(amber);
        p.drawRoundedRect(QRectF(30, 30, 40, 40), 4, 4);
    });

    // Factory parameters: a circular arrow around a chip.
    ok &= icon(out, "backup.png", [](QPainter& p) {
        p.setPen(pen(amber, 7));
        p.setBrush(Qt::NoBrush);
        // Runs from 100 degrees through 300 more to 40, leaving the gap at the top right. The head
        // sits at the 100 degree end, near (42.7, 8.6).
        p.drawArc(QRectF(8, 8, 84, 84), 100 * 16, 300 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(amber);
        p.drawPolygon(QPolygonF{{30, 2}, {48, 14}, {28, 26}});
        chip(p, QRectF(36, 36, 28, 28), green);
    });

    ok &= icon(out, "confirmed.png", [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(20, 150, 60));
        p.drawEllipse(QPointF(50, 50), 44, 44);
        p.setPen(pen(Qt::white, 11));
        p.drawPolyline(QPolygonF{{27, 52}, {43, 68}, {73, 34}});
    });

    ok &= icon(out, "caution.png", [](QPainter& p) {
        p.setPen(pen(QColor(40, 30, 0), 4));
        p.setBrush(amber);
        p.drawPolygon(QPolygonF{{50, 6}, {96, 90}, {4, 90}});
        p.setPen(pen(Qt::black, 10));
        p.drawLine(QPointF(50, 34), QPointF(50, 62));
        // The round cap makes this a dot 10 across. The bar ends at y 67 with its cap and the dot
        // starts at 72, leaving a gap of 5.
        p.drawPoint(QPointF(50, 77));
    });

    ok &= icon(out, "updatefw.png", [](QPainter& p) {
        chip(p, QRectF(22, 50, 56, 34), sky);
        // Points up and away from the chip. It starts at y 44, so its cap ends just above the
        // chip's outline.
        arrow(p, QPointF(50, 44), QPointF(50, 6), green, 7);
    });

    // A build step or script can tell from the exit code that a picture could not be written.
    return ok ? 0 : 1;
}
