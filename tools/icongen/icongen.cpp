// Draws the program's own icon set: simple vector glyphs, either white on a coloured
// rounded tile (icons shown on light backgrounds) or light on transparent (icons shown on
// the dark title strips and the toolbar). Every glyph is drawn on a 48-unit grid with
// strokes thick enough to stay readable when Qt scales the image down to 16x16.
//
// Usage: icongen <output folder>

#include <QColor>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const QColor White(255, 255, 255);
const QColor Light(235, 238, 242);

// One output image: the PNG file name inside the output folder, its pixel size, and a callback
// that paints it. main scales square icons from the 48-unit grid to their size, so those callbacks
// use grid units, while a non-square icon is painted in plain pixels.
struct Icon
{
    const char *file;
    int width;
    int height;
    std::function<void(QPainter &)> draw;
};

// Round caps and joins keep line ends and corners soft once the 48-unit drawing is scaled down.
QPen stroke(const QColor &colour, qreal width)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A 44-unit rounded square, inset 2 units on every side of the 48 grid, with radius 9. The pen is
// cleared so the tile has no outline.
void tile(QPainter &p, const QColor &colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(2, 2, 44, 44), 9, 9);
}

// Uses the same 44-unit box as tile, so discs and tiles line up across icons.
void disc(QPainter &p, const QColor &colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QRectF(2, 2, 44, 44));
}

// Text centred in a box, shrunk until it fits.
void text(QPainter &p, const QString &s, const QRectF &box, const QColor &colour,
          int startPixels = 26)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    // Tries sizes from startPixels down one pixel at a time and keeps the first whose advance fits
    // the width and whose line height times 0.8 fits the height. If no size passes, the font stays
    // at 7 pixels, the last size the loop set.
    for (int px = startPixels; px > 6; --px) {
        font.setPixelSize(px);
        const QFontMetricsF fm(font);
        if (fm.horizontalAdvance(s) <= box.width() && fm.height() * 0.8 <= box.height())
            break;
    }
    p.setFont(font);
    p.setPen(colour);
    p.drawText(box, Qt::AlignCenter, s);
}

// Draws both diagonals of the square that spans a to b on each axis; Close.png's 12 and 36 give a
// 24-unit X centred on 24.
void cross(QPainter &p, const QColor &colour, qreal a, qreal b, qreal width)
{
    p.setPen(stroke(colour, width));
    p.drawLine(QPointF(a, a), QPointF(b, b));
    p.drawLine(QPointF(b, a), QPointF(a, b));
}

// The tick path sits at fixed grid coordinates, and the brush is cleared so the open path is
// stroked but not filled shut.
void tick(QPainter &p, const QColor &colour, qreal width)
{
    p.setPen(stroke(colour, width));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    path.moveTo(13, 25);
    path.lineTo(21, 33);
    path.lineTo(36, 16);
    p.drawPath(path);
}

// Points right: r's left edge is vertical and the apex is the middle of its right edge. The 2-unit
// round-joined pen stroked over the fill rounds the corners and grows the shape about one unit
// past r.
void triangleRight(QPainter &p, const QColor &colour, const QRectF &r)
{
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right(), r.center().y());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(stroke(colour, 2));
    p.setBrush(colour);
    p.drawPath(path);
}

void arrowHead(QPainter &p, const QColor &colour, QPointF tip, QPointF dir, qreal size)
{
    // dir must be a unit vector, and n is dir turned a quarter turn. The base lies size behind the
    // tip with half-width 0.75 * size, so tip (24, 33), dir (0, 1) and size 7 give base corners
    // (18.75, 26) and (29.25, 26).
    const QPointF n(-dir.y(), dir.x());
    QPainterPath path;
    path.moveTo(tip);
    path.lineTo(tip - dir * size + n * size * 0.75);
    path.lineTo(tip - dir * size - n * size * 0.75);
    path.closeSubpath();
    p.setPen(stroke(colour, 1.5));
    p.setBrush(colour);
    p.drawPath(path);
}

// An open circular arrow; the arc runs counter-clockwise from startDeg over spanDeg.
void circularArrow(QPainter &p, const QColor &colour, const QRectF &r, qreal startDeg,
                   qreal spanDeg, qreal width)
{
    QPainterPath arc;
    // Angles follow Qt's convention: degrees, counter-clockwise from three o'clock. arcMoveTo
    // starts the path on the arc itself; otherwise arcTo would join it to the origin with a
    // straight line.
    arc.arcMoveTo(r, startDeg);
    arc.arcTo(r, startDeg, spanDeg);
    p.setPen(stroke(colour, width));
    p.setBrush(Qt::NoBrush);
    p.drawPath(arc);
    const QPointF end = arc.currentPosition();
    // The chord over the last 3% of the path approximates the direction at the arc's end. After
    // normalising, the tip is placed 4 units past the end, so the head's base, 8 units behind the
    // tip, overlaps the stroke's end by 4.
    const QPointF tangent = arc.pointAtPercent(1.0) - arc.pointAtPercent(0.97);
    const qreal len = std::hypot(tangent.x(), tangent.y());
    arrowHead(p, colour, end + tangent / len * 4, tangent / len, 8);
}

void magnifier(QPainter &p, const QColor &colour)
{
    // The lens is a circle of radius 10.5 centred at (19.5, 19.5). Its rim crosses the diagonal
    // near (26.9, 26.9), so a handle starting at (27, 27) meets it without a gap.
    p.setPen(stroke(colour, 5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(9, 9, 21, 21));
    p.drawLine(QPointF(27, 27), QPointF(38, 38));
}

void bulb(QPainter &p, const QColor &fill, const QColor &outline, qreal width = 3.5)
{
    // The glass is the round head united with the neck rectangle, and simplified merges them into
    // one outline so the stroke does not trace the overlap inside. The fill is painted first with
    // no pen, then the outline on top; the two lines below the neck form the base.
    QPainterPath glass;
    glass.addEllipse(QRectF(12, 5, 24, 24));
    glass.addRect(QRectF(18, 24, 12, 9));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(glass.simplified());
    p.setPen(stroke(outline, width));
    p.setBrush(Qt::NoBrush);
    p.drawPath(glass.simplified());
    p.drawLine(QPointF(18, 38), QPointF(30, 38));
    p.drawLine(QPointF(20, 43), QPointF(28, 43));
}

void sun(QPainter &p, const QColor &colour, bool halfFilled)
{
    p.setPen(stroke(colour, 3.5));
    p.setBrush(Qt::NoBrush);
    const QRectF core(15, 15, 18, 18);
    p.drawEllipse(core);
    if (halfFilled) {
        QPainterPath half;
        half.moveTo(core.center());
        // The wedge from the centre sweeps 180 degrees counter-clockwise from the top, filling the
        // core's left half.
        half.arcTo(core, 90, 180);
        half.closeSubpath();
        p.setBrush(colour);
        p.drawPath(half);
    }
    // Eight rays at 45-degree steps, each drawn upward from radius 14 to 20 in a frame rotated
    // about (24, 24). save and restore undo each rotation, and the core's radius of 9 leaves a
    // 5-unit gap before every ray.
    for (int i = 0; i < 8; ++i) {
        p.save();
        p.translate(24, 24);
        p.rotate(45 * i);
        p.drawLine(QPointF(0, -14), QPointF(0, -20));
        p.restore();
    }
}

// gap pulls the halves apart: the socket loses gap / 2 of width and everything from the plug
// onward moves right by gap / 2. With gap 8 the socket spans 6 to 14, the plug body 30 to 40, and
// the right lead shrinks to 40 to 43.
void plug(QPainter &p, const QColor &colour, qreal gap)
{
    p.setPen(stroke(colour, 4));
    p.setBrush(colour);
    // Left half: the socket; right half: the plug with two prongs.
    p.drawRoundedRect(QRectF(6, 17, 12 - gap / 2, 14), 2, 2);
    p.drawRoundedRect(QRectF(26 + gap / 2, 17, 10, 14), 2, 2);
    p.drawLine(QPointF(20 + gap / 2, 20), QPointF(26 + gap / 2, 20));
    p.drawLine(QPointF(20 + gap / 2, 28), QPointF(26 + gap / 2, 28));
    p.drawLine(QPointF(36 + gap / 2, 24), QPointF(43, 24));
    p.drawLine(QPointF(2, 24), QPointF(6, 24));
}

// Drawn on the 48 grid but used in 20-pixel images, so main scales everything by 20/48. A null
// mark leaves the box empty, which is how the unchecked states are drawn.
void checkbox(QPainter &p, const QColor &fill, const QColor &border, const QColor *mark)
{
    p.setPen(stroke(border, 3));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(4, 4, 40, 40), 7, 7);
    if (mark)
        tick(p, *mark, 6);
}

// Builds the icon list in a fixed order, and main writes the icons in that order. The lambdas run
// after this function returns, so those using the local colours capture by value with [=];
// captures by reference would point at destroyed locals.
std::vector<Icon> icons()
{
    const QColor blue(45, 125, 210);
    const QColor teal(46, 160, 168);
    const QColor green(52, 168, 83);
    const QColor amber(240, 160, 30);
    const QColor red(214, 48, 49);
    const QColor slate(70, 84, 98);
    const QColor violet(123, 82, 196);
    const QColor indigo(63, 81, 181);
    const QColor grey(140, 146, 152);

    std::vector<Icon> list;
    // It captures list by reference and is only called inside this function, while list still
    // exists.
    auto add = [&list](const char *file, std::function<void(QPainter &)> draw) {
        list.push_back({file, 48, 48, std::move(draw)});
    };

    // Title strip and toolbar: light glyphs on transparent.
    add("Close.png", [](QPainter &p) { cross(p, White, 12, 36, 5); });
    add("Max.png", [](QPainter &p) {
        p.setPen(stroke(White, 4));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(12, 12, 24, 24));
    });
    add("Min.png", [](QPainter &p) {
        p.setPen(stroke(White, 5));
        p.drawLine(QPointF(11, 34), QPointF(37, 34));
    });
    add("Message.png", [](QPainter &p) {
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(5, 7, 38, 26), 7, 7);
        QPainterPath tail;
        tail.moveTo(13, 30);
        tail.lineTo(11, 42);
        tail.lineTo(24, 31);
        p.setPen(stroke(White, 4));
        p.setBrush(Qt::NoBrush);
        // Uniting the bubble with the tail gives one outline, so no stroke runs across the join.
        p.drawPath(bubble.united(tail));
        p.setPen(Qt::NoPen);
        p.setBrush(White);
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QPointF(15 + 9 * i, 20), 3, 3);
    });
    add("Transfer.png", [](QPainter &p) {
        p.setPen(stroke(White, 4.5));
        p.drawLine(QPointF(6, 15), QPointF(34, 15));
        p.drawLine(QPointF(14, 33), QPointF(42, 33));
        arrowHead(p, White, QPointF(43, 15), QPointF(1, 0), 9);
        arrowHead(p, White, QPointF(5, 33), QPointF(-1, 0), 9);
    });
    add("about.png", [](QPainter &p) {
        p.setPen(stroke(White, 4));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(5, 5, 38, 38));
        p.setPen(stroke(White, 5));
        p.drawLine(QPointF(24, 22), QPointF(24, 34));
        p.setPen(Qt::NoPen);
        p.setBrush(White);
        p.drawEllipse(QPointF(24, 14), 3.2, 3.2);
    });
    add("help.png", [](QPainter &p) {
        p.setPen(stroke(White, 4));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(5, 5, 38, 38));
        text(p, QStringLiteral("?"), QRectF(10, 9, 28, 30), White, 28);
    });
    add("language.png", [](QPainter &p) {
        p.setPen(stroke(White, 3.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(5, 5, 38, 38));
        p.drawEllipse(QRectF(16, 5, 16, 38));
        p.drawLine(QPointF(6, 24), QPointF(42, 24));
        p.drawLine(QPointF(10, 14), QPointF(38, 14));
        p.drawLine(QPointF(10, 34), QPointF(38, 34));
    });
    add("search-light.png", [](QPainter &p) { magnifier(p, White); });
    add("reset-light.png",
        [](QPainter &p) { circularArrow(p, White, QRectF(9, 9, 30, 30), 100, 280, 5); });
    add("dimming-light.png", [](QPainter &p) { sun(p, White, true); });
    add("colourSetting.png", [](QPainter &p) {
        const QColor wheel[] = {QColor(255, 147, 41),  QColor(255, 214, 170), QColor(255, 250, 244),
                                QColor(201, 226, 255), QColor(120, 170, 255), QColor(255, 190, 90)};
        const QRectF r(4, 4, 40, 40);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 6; ++i) {
            p.setBrush(wheel[i]);
            // drawPie takes angles in sixteenths of a degree, so i * 60 * 16 starts wedge i at 60
            // * i degrees. Six 60-degree wedges close the circle, and the dark disc then covers
            // the centre.
            p.drawPie(r, i * 60 * 16, 60 * 16);
        }
        p.setBrush(QColor(62, 65, 73));
        p.drawEllipse(QRectF(17, 17, 14, 14));
    });
    add("SoftwareICO.png", [=](QPainter &p) {
        tile(p, teal);
        text(p, QStringLiteral("L"), QRectF(8, 6, 26, 36), White, 34);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 214, 64));
        p.drawEllipse(QPointF(34, 15), 6, 6);
    });

    // Toolbars and buttons on light backgrounds: white glyphs on coloured tiles.
    add("save.png", [=](QPainter &p) {
        tile(p, blue);
        p.setPen(stroke(White, 3.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(11, 11, 26, 26), 2, 2);
        p.setBrush(White);
        p.drawRect(QRectF(17, 11, 12, 8));
        p.drawRect(QRectF(16, 27, 16, 10));
    });
    add("import.png", [=](QPainter &p) {
        tile(p, teal);
        p.setPen(stroke(White, 3.5));
        p.setBrush(Qt::NoBrush);
        QPainterPath folder;
        folder.moveTo(9, 17);
        folder.lineTo(9, 38);
        folder.lineTo(39, 38);
        folder.lineTo(39, 20);
        folder.lineTo(23, 20);
        folder.lineTo(20, 15);
        folder.lineTo(9, 15);
        folder.closeSubpath();
        p.drawPath(folder);
        p.setPen(stroke(White, 4));
        p.drawLine(QPointF(24, 7), QPointF(24, 26));
        // The shaft ends at 26, and the head's base lies 7 units behind its tip at 33, so the two
        // meet.
        arrowHead(p, White, QPointF(24, 33), QPointF(0, 1), 7);
    });
    add("download.png", [=](QPainter &p) {
        tile(p, amber);
        p.setPen(stroke(White, 5));
        p.drawLine(QPointF(24, 9), QPointF(24, 25));
        arrowHead(p, White, QPointF(24, 33), QPointF(0, 1), 9);
        p.setPen(stroke(White, 5));
        p.drawLine(QPointF(11, 39), QPointF(37, 39));
    });
    add("load.png", [=](QPainter &p) {
        tile(p, blue);
        const QRectF r(11, 11, 26, 26);
        // Two 140-degree arcs on one circle, starting 180 degrees apart, give a pair of arrows
        // chasing each other.
        circularArrow(p, White, r, 20, 140, 4.5);
        circularArrow(p, White, r, 200, 140, 4.5);
    });
    add("reset.png", [=](QPainter &p) {
        tile(p, red);
        circularArrow(p, White, QRectF(11, 11, 26, 26), 100, 280, 5);
    });
    add("dimming.png", [=](QPainter &p) {
        tile(p, amber);
        sun(p, White, true);
    });
    add("search.png", [=](QPainter &p) {
        tile(p, teal);
        p.translate(1, 1);
        magnifier(p, White);
    });
    add("BANKData.png", [=](QPainter &p) {
        tile(p, violet);
        p.setPen(Qt::NoPen);
        p.setBrush(White);
        // Squares of 8 at a pitch of 10 starting at 10 span 10 to 38, which centres the 3 by 3
        // grid on 24.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                p.drawRoundedRect(QRectF(10 + c * 10, 10 + r * 10, 8, 8), 1.5, 1.5);
    });
    add("add.png", [=](QPainter &p) {
        tile(p, green);
        p.setPen(stroke(White, 6));
        p.drawLine(QPointF(24, 11), QPointF(24, 37));
        p.drawLine(QPointF(11, 24), QPointF(37, 24));
    });
    add("Edit.png", [=](QPainter &p) {
        tile(p, slate);
        // Drawing in a frame moved to the centre and turned 45 degrees lets the pencil be built
        // upright around the origin. The downward nib then points to the lower left.
        p.translate(24, 24);
        p.rotate(45);
        p.setPen(stroke(White, 3));
        p.setBrush(White);
        p.drawRect(QRectF(-5, -18, 10, 26));
        QPainterPath nib;
        nib.moveTo(-5, 11);
        nib.lineTo(5, 11);
        nib.lineTo(0, 19);
        nib.closeSubpath();
        p.drawPath(nib);
    });
    add("up.png", [=](QPainter &p) {
        tile(p, slate);
        p.setPen(stroke(White, 5));
        p.drawLine(QPointF(24, 38), QPointF(24, 20));
        arrowHead(p, White, QPointF(24, 9), QPointF(0, -1), 11);
    });
    add("down.png", [=](QPainter &p) {
        tile(p, slate);
        p.setPen(stroke(White, 5));
        p.drawLine(QPointF(24, 10), QPointF(24, 28));
        arrowHead(p, White, QPointF(24, 39), QPointF(0, 1), 11);
    });
    add("delete.png", [=](QPainter &p) {
        tile(p, red);
        p.setPen(stroke(White, 3.5));
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(11, 14), QPointF(37, 14));
        p.drawLine(QPointF(20, 10), QPointF(28, 10));
        QPainterPath can;
        can.moveTo(14, 18);
        can.lineTo(16, 38);
        can.lineTo(32, 38);
        can.lineTo(34, 18);
        p.drawPath(can);
        p.drawLine(QPointF(21, 22), QPointF(21, 33));
        p.drawLine(QPointF(27, 22), QPointF(27, 33));
    });
    add("clear.png", [=](QPainter &p) {
        tile(p, QColor(160, 40, 60));
        p.setPen(stroke(White, 4));
        for (int i = 0; i < 3; ++i)
            p.drawLine(QPointF(11, 15 + 9 * i), QPointF(37, 15 + 9 * i));
        // Order matters: a wide stroke in the tile colour first cuts a gap through the three lines
        // along the slash, then the white slash is drawn inside that gap.
        p.setPen(stroke(QColor(160, 40, 60), 8));
        p.drawLine(QPointF(12, 38), QPointF(36, 10));
        p.setPen(stroke(White, 4));
        p.drawLine(QPointF(12, 38), QPointF(36, 10));
    });
    add("once.png", [=](QPainter &p) {
        tile(p, green);
        triangleRight(p, White, QRectF(16, 12, 20, 24));
    });
    add("oneStep.png", [=](QPainter &p) {
        tile(p, blue);
        triangleRight(p, White, QRectF(11, 12, 18, 24));
        p.setPen(stroke(White, 5));
        p.drawLine(QPointF(35, 12), QPointF(35, 36));
    });
    add("start.png", [=](QPainter &p) {
        disc(p, green);
        triangleRight(p, White, QRectF(18, 13, 18, 22));
    });
    add("pause.png", [=](QPainter &p) {
        disc(p, amber);
        p.setPen(stroke(White, 6));
        p.drawLine(QPointF(19, 14), QPointF(19, 34));
        p.drawLine(QPointF(29, 14), QPointF(29, 34));
    });

    // Tree nodes and device kinds.
    add("Orvel_Hub.png", [=](QPainter &p) {
        tile(p, QColor(57, 62, 70));
        p.setPen(stroke(White, 4));
        p.drawLine(QPointF(8, 18), QPointF(40, 18));
        p.setBrush(White);
        // Three drops hang from the bar at x 13, 24 and 35, each ending in a dot. The brush set
        // before the loop only affects the dots.
        for (int i = 0; i < 3; ++i) {
            const qreal x = 13 + 11 * i;
            p.drawLine(QPointF(x, 18), QPointF(x, 30));
            p.drawEllipse(QPointF(x, 34), 3, 3);
        }
    });
    add("group-01.png", [=](QPainter &p) {
        tile(p, amber);
        p.setPen(Qt::NoPen);
        p.setBrush(White);
        p.drawEllipse(QPointF(24, 15), 6, 6);
        p.drawEllipse(QPointF(14, 31), 6, 6);
        p.drawEllipse(QPointF(34, 31), 6, 6);
    });
    add("DT8.png", [=](QPainter &p) {
        tile(p, violet);
        text(p, QStringLiteral("DT8"), QRectF(5, 8, 38, 32), White);
    });
    add("DT6AndDT8.png", [=](QPainter &p) {
        tile(p, indigo);
        text(p, QStringLiteral("6+8"), QRectF(5, 8, 38, 32), White);
    });
    add("D4i.png", [=](QPainter &p) {
        tile(p, QColor(0, 121, 107));
        text(p, QStringLiteral("D4i"), QRectF(5, 8, 38, 32), White);
    });
    add("MultiDevice.png", [=](QPainter &p) {
        tile(p, slate);
        p.setPen(stroke(White, 3.5));
        p.setBrush(slate);
        // Filling the front square with the tile colour hides the part of the back square behind
        // it.
        p.drawRoundedRect(QRectF(19, 9, 19, 19), 3, 3);
        p.drawRoundedRect(QRectF(10, 19, 19, 19), 3, 3);
    });
    add("unknownDevice.png", [=](QPainter &p) {
        tile(p, grey);
        text(p, QStringLiteral("?"), QRectF(6, 6, 36, 36), White, 34);
    });
    add("lamp-on.png", [=](QPainter &p) {
        tile(p, teal);
        bulb(p, QColor(255, 214, 64), White, 3);
    });

    // States.
    add("connected.png", [=](QPainter &p) {
        disc(p, green);
        plug(p, White, 0);
    });
    add("disconnected.png", [=](QPainter &p) {
        disc(p, grey);
        // Gap 8 separates socket and plug, where connected.png's gap 0 leaves them touching.
        plug(p, White, 8);
    });
    add("Quenby.png", [=](QPainter &p) {
        tile(p, QColor(57, 62, 70));
        p.setPen(stroke(White, 3));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(8, 13, 32, 22), 4, 4);
        text(p, QStringLiteral("USB"), QRectF(10, 15, 28, 18), White, 14);
    });
    add("lampOn.png", [](QPainter &p) { bulb(p, QColor(255, 206, 40), QColor(120, 90, 0)); });
    add("lampOff.png", [](QPainter &p) { bulb(p, QColor(205, 208, 212), QColor(110, 114, 120)); });
    add("Success.png", [=](QPainter &p) {
        disc(p, green);
        tick(p, White, 6);
    });
    // The warning sign has no tile; its triangle fills most of the 48 grid with colours of its
    // own.
    add("warning.png", [](QPainter &p) {
        QPainterPath tri;
        tri.moveTo(24, 4);
        tri.lineTo(45, 42);
        tri.lineTo(3, 42);
        tri.closeSubpath();
        p.setPen(stroke(QColor(240, 170, 20), 4));
        p.setBrush(QColor(250, 190, 40));
        p.drawPath(tri);
        p.setPen(stroke(QColor(50, 40, 20), 5));
        p.drawLine(QPointF(24, 17), QPointF(24, 29));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(50, 40, 20));
        p.drawEllipse(QPointF(24, 36), 3, 3);
    });

    // Check-box indicators and the failure flag: drawn for a 20x20 indicator.
    const QColor tickBlue(0, 150, 255);
    const QColor paleGrey(225, 227, 230);
    const QColor midGrey(160, 164, 170);
    // A typed null pointer, passed where checkbox takes its optional mark colour.
    const QColor *noMark = nullptr;
    // Works like add but for 20 by 20 images, which main scales by 20/48, so a 6-unit tick comes
    // out 2.5 pixels wide.
    auto addSmall = [&list](const char *file, std::function<void(QPainter &)> draw) {
        list.push_back({file, 20, 20, std::move(draw)});
    };
    addSmall("failure.png", [=](QPainter &p) {
        disc(p, red);
        cross(p, White, 15, 33, 6);
    });
    addSmall("checked.png", [=](QPainter &p) { checkbox(p, tickBlue, tickBlue, &White); });
    addSmall("unchecked.png",
             [=](QPainter &p) { checkbox(p, White, QColor(120, 126, 134), noMark); });
    addSmall("disableChecked.png", [=](QPainter &p) { checkbox(p, paleGrey, midGrey, &midGrey); });
    addSmall("disableUnchecked.png",
             [=](QPainter &p) { checkbox(p, paleGrey, QColor(196, 199, 204), noMark); });

    // The program's mark: the bulb tile and its name.
    list.push_back({"tarvik.png", 176, 48, [=](QPainter &p) {
                        // The tile and bulb change pen and brush, and save and restore put them
                        // back before the text. The image is 176 by 48, not square, so main does
                        // not scale it: coordinates are pixels, and the name starts at 54, just
                        // right of the 48-wide tile.
                        p.save();
                        tile(p, teal);
                        bulb(p, QColor(255, 214, 64), White, 3);
                        p.restore();
                        QFont font(QStringLiteral("DejaVu Sans"));
                        font.setBold(true);
                        font.setPixelSize(28);
                        p.setFont(font);
                        p.setPen(QColor(62, 65, 73));
                        p.drawText(QRectF(54, 0, 122, 48), Qt::AlignVCenter | Qt::AlignLeft,
                                   QStringLiteral("Lumora"));
                    }});
    return list;
}

} // namespace

int main(int argc, char **argv)
{
    // QFont and text drawing in QPainter need a QGuiApplication, so it is created first.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: icongen <output folder>\n");
        // Exit status is 2 for wrong usage, 1 for a folder or write failure, and 0 once every icon
        // is written.
        return 2;
    }
    QDir out(QString::fromLocal8Bit(argv[1]));
    // mkpath(".") creates the output folder itself along with any missing parents, and succeeds if
    // it already exists.
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    for (const Icon &icon : icons()) {
        QImage image(icon.width, icon.height, QImage::Format_ARGB32_Premultiplied);
        // The image starts fully transparent, so anything outside a tile or disc stays
        // see-through.
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        // Square icons are drawn on the 48-unit grid and scaled to their pixel size.
        if (icon.width == icon.height)
            p.scale(icon.width / 48.0, icon.height / 48.0);
        icon.draw(p);
        // Painting must end before save so that every stroke is in the image.
        p.end();
        const QString path = out.filePath(QString::fromLatin1(icon.file));
        // The first failed write stops the run; images written before it stay in the folder.
        if (!image.save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
