/*
 * Paints the program's pictures with vector shapes instead of loading image files. Picture makes a
 * transparent pixmap, scales the painter to a 100 x 100 canvas and lets Paint choose the shapes,
 * many of them built from the shared helpers above it. The banner is the exception and is painted
 * in real pixels. PictureIcon and PictureLabel wrap the result for actions and dialogs. The
 * helpers leave their pen and brush set on the painter, so each later shape has to choose its own.
 */
#include "PictureUtils.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

const QColor CBlue(43, 87, 154);
const QColor CLightBlue(129, 169, 226);
const QColor CPaleBlue(221, 236, 254);
const QColor CGreen(46, 139, 87);
const QColor CRed(192, 57, 43);
const QColor COrange(230, 126, 34);
const QColor CYellow(241, 196, 15);
const QColor CGrey(120, 120, 120);

// The gradient starts at (38, 34), up and to the left of the disc's centre at (50, 50), so the
// light seems to fall from the upper left. The mark is centred in the disc's own rectangle.
void Disc(QPainter &P, const QColor &AColor, const QString &AMark)
{
    P.setPen(Qt::NoPen);
    QRadialGradient G(QPointF(38, 34), 60);
    G.setColorAt(0, AColor.lighter(150));
    G.setColorAt(1, AColor);
    P.setBrush(G);
    P.drawEllipse(QRectF(4, 4, 92, 92));
    P.setPen(Qt::white);
    QFont F(QStringLiteral("DejaVu Serif"));
    F.setBold(true);
    F.setPixelSize(64);
    P.setFont(F);
    P.drawText(QRectF(4, 4, 92, 92), Qt::AlignCenter, AMark);
}

void Page(QPainter &P, const QRectF &R)
{
    P.setPen(QPen(CGrey, 3));
    P.setBrush(Qt::white);
    P.drawRect(R);
}

void Lines(QPainter &P, const QRectF &R, int ACount)
{
    P.setPen(QPen(CBlue, 4));
    for (int I = 0; I < ACount; ++I) {
        // Spreads the lines evenly between 12 below the top and 8 above the bottom. For a top of
        // 6, a height of 76 and 5 lines the step is 56 / 4 = 14, giving 18, 32, 46, 60 and 74.
        // qMax keeps a single line from dividing by zero.
        const qreal Y = R.top() + 12 + I * (R.height() - 20) / qMax(1, ACount - 1);
        // Odd lines end 14 units earlier, which gives the ragged edge of text.
        P.drawLine(QPointF(R.left() + 10, Y), QPointF(R.right() - 10 - (I % 2) * 14, Y));
    }
}

void FolderShape(QPainter &P, const QColor &AColor)
{
    QPainterPath Path;
    Path.moveTo(6, 26);
    Path.lineTo(36, 26);
    Path.lineTo(44, 34);
    Path.lineTo(94, 34);
    Path.lineTo(94, 86);
    Path.lineTo(6, 86);
    Path.closeSubpath();
    P.setPen(QPen(AColor.darker(140), 3));
    P.setBrush(AColor);
    P.drawPath(Path);
}

// The order of drawing matters. The lower ellipse covers the body's bottom edge at y 82, the
// borderless rectangle covers the ellipse's upper arc, and the lid comes last, over the body's top
// edge.
void Cylinder(QPainter &P)
{
    P.setPen(QPen(CBlue.darker(130), 3));
    P.setBrush(CLightBlue);
    P.drawRect(QRectF(18, 22, 64, 60));
    P.drawEllipse(QRectF(18, 72, 64, 20));
    P.setPen(Qt::NoPen);
    // Inset by 1.5, half the pen's width of 3, so the side outlines stay visible.
    P.drawRect(QRectF(19.5, 70, 61, 10));
    P.setPen(QPen(CBlue.darker(130), 3));
    P.setBrush(CPaleBlue);
    P.drawEllipse(QRectF(18, 12, 64, 20));
}

// Both directions fill the same area, x 54 to 98 and y 46 to 96, so the arrow sits at the lower
// right of whatever was drawn before. Pointing up, the tip is at 46 and the shaft ends at 96;
// pointing down, these two swap.
void Arrow(QPainter &P, bool AUp, const QColor &AColor)
{
    QPainterPath Path;
    const qreal Tip = AUp ? 46 : 96, Base = AUp ? 70 : 72;
    Path.moveTo(76, Tip);
    Path.lineTo(98, Base);
    Path.lineTo(86, Base);
    Path.lineTo(86, AUp ? 96 : 46);
    Path.lineTo(66, AUp ? 96 : 46);
    Path.lineTo(66, Base);
    Path.lineTo(54, Base);
    Path.closeSubpath();
    P.setPen(QPen(AColor.darker(140), 2));
    P.setBrush(AColor);
    P.drawPath(Path);
}

void Gear(QPainter &P)
{
    P.setPen(QPen(CGrey.darker(120), 3));
    P.setBrush(QColor(190, 190, 200));
    QPainterPath Path;
    // Draws eight teeth, 45 degrees apart, around the centre. save and restore undo each turn, so
    // the angles do not add up. A tooth reaches from 46 to 26 units from the centre, and the wheel
    // of radius 34 drawn afterwards hides its inner end.
    for (int I = 0; I < 8; ++I) {
        P.save();
        P.translate(50, 50);
        P.rotate(I * 45);
        P.drawRect(QRectF(-8, -46, 16, 20));
        P.restore();
    }
    P.drawEllipse(QRectF(16, 16, 68, 68));
    P.setBrush(Qt::white);
    P.drawEllipse(QRectF(38, 38, 24, 24));
}

// Coordinates here are in canvas units, not pixels. The switch has no default, so a compiler can
// warn when a new TPicture value has no case. ppBanner draws nothing because Picture handles it
// before coming here.
void Paint(QPainter &P, TPicture AKind)
{
    switch (AKind) {
    case TPicture::ppInformation: Disc(P, CBlue, QStringLiteral("i")); break;
    case TPicture::ppQuestion: Disc(P, COrange, QStringLiteral("?")); break;
    case TPicture::ppExport:
        Page(P, QRectF(14, 6, 56, 76));
        Lines(P, QRectF(14, 6, 56, 76), 5);
        Arrow(P, false, CGreen);
        break;
    case TPicture::ppNewProject:
        FolderShape(P, CYellow);
        P.setPen(QPen(CGreen, 10));
        P.drawLine(QPointF(70, 50), QPointF(70, 94));
        P.drawLine(QPointF(48, 72), QPointF(92, 72));
        break;
    case TPicture::ppOpenProject:
    case TPicture::ppFolder:
        FolderShape(P, CYellow);
        // The open folder is the plain one with a slanted front flap laid over it.
        if (AKind == TPicture::ppOpenProject) {
            P.setBrush(CYellow.lighter(120));
            P.drawPolygon(QPolygonF({QPointF(18, 48), QPointF(98, 48), QPointF(84, 86), QPointF(6, 86)}));
        }
        break;
    case TPicture::ppEditProject:
    case TPicture::ppRename:
        Page(P, QRectF(10, 6, 60, 84));
        Lines(P, QRectF(10, 6, 60, 84), 5);
        // The pencil is drawn upright around its own origin, then turned 35 degrees clockwise and
        // moved to (70, 56). Its tip at (0, 36) lands near (49, 85), on the page. restore brings
        // back the plain canvas.
        P.save();
        P.translate(70, 56);
        P.rotate(35);
        P.setPen(QPen(COrange.darker(140), 2));
        P.setBrush(COrange);
        P.drawRect(QRectF(-7, -40, 14, 62));
        P.setBrush(QColor(60, 60, 60));
        P.drawPolygon(QPolygonF({QPointF(-7, 22), QPointF(7, 22), QPointF(0, 36)}));
        P.restore();
        break;
    case TPicture::ppCount: {
        P.setPen(QPen(CBlue.darker(120), 3));
        P.setBrush(CPaleBlue);
        P.drawRoundedRect(QRectF(14, 6, 72, 88), 8, 8);
        P.setBrush(QColor(60, 110, 60));
        P.drawRect(QRectF(24, 16, 52, 20));
        P.setBrush(CLightBlue);
        // Nine keys in three columns at x 24, 42 and 60 and three rows at y 44, 60 and 76.
        for (int R = 0; R < 3; ++R)
            for (int C = 0; C < 3; ++C)
                P.drawRect(QRectF(24 + C * 18, 44 + R * 16, 14, 11));
        break;
    }
    case TPicture::ppHistory: {
        // A history: a line of commits with a branch that joins it again.
        P.setPen(QPen(CLightBlue, 10, Qt::SolidLine, Qt::RoundCap));
        // drawPath fills as well as strokes, so a brush would close the branch into a solid shape.
        P.setBrush(Qt::NoBrush);
        P.drawLine(QPointF(32, 16), QPointF(32, 84));
        QPainterPath Branch(QPointF(32, 74));
        // The curve is farthest right at its middle, (65, 50), which is where the green commit at
        // (66, 50) is set.
        Branch.cubicTo(QPointF(76, 70), QPointF(76, 30), QPointF(32, 26));
        P.drawPath(Branch);
        P.setPen(QPen(CBlue.darker(120), 4));
        P.setBrush(CBlue);
        P.drawEllipse(QPointF(32, 16), 13, 13);
        P.drawEllipse(QPointF(32, 84), 13, 13);
        P.setBrush(CPaleBlue);
        P.drawEllipse(QPointF(32, 50), 13, 13);
        P.setPen(QPen(CGreen.darker(130), 4));
        P.setBrush(CGreen);
        P.drawEllipse(QPointF(66, 50), 13, 13);
        break;
    }
    case TPicture::ppBackup:
        Cylinder(P);
        Arrow(P, false, CGreen);
        break;
    case TPicture::ppRestore:
        Cylinder(P);
        Arrow(P, true, COrange);
        break;
    case TPicture::ppCodeLineReport:
        Page(P, QRectF(12, 6, 76, 88));
        P.setPen(QPen(CLightBlue, 2));
        for (int Y = 24; Y < 90; Y += 12)
            P.drawLine(QPointF(14, Y), QPointF(86, Y));
        P.drawLine(QPointF(42, 8), QPointF(42, 92));
        P.setPen(Qt::NoPen);
        P.setBrush(CBlue);
        // Drawn after the rules, so it covers the top of the column line. Its edges at 13.5 and
        // 86.5 lie just inside the page's outline of width 3.
        P.drawRect(QRectF(13.5, 7.5, 73, 15));
        break;
    case TPicture::ppPieChart:
        P.setPen(QPen(Qt::white, 2));
        P.setBrush(CBlue);
        // drawPie counts in sixteenths of a degree, counterclockwise from three o'clock. The
        // slices run from 90 to 306, from 306 to 414 (that is, 54) and from 54 to 90: 60, 30 and
        // 10 percent of the circle. The last one's rectangle is shifted by 4 to the right and up,
        // which pulls the slice out of the pie.
        P.drawPie(QRectF(6, 6, 88, 88), 90 * 16, 216 * 16);
        P.setBrush(CGreen);
        P.drawPie(QRectF(6, 6, 88, 88), 306 * 16, 108 * 16);
        P.setBrush(COrange);
        P.drawPie(QRectF(10, 2, 88, 88), 54 * 16, 36 * 16);
        break;
    case TPicture::ppCompare:
        Page(P, QRectF(4, 14, 50, 72));
        Lines(P, QRectF(4, 14, 50, 72), 4);
        Page(P, QRectF(46, 14, 50, 72));
        Lines(P, QRectF(46, 14, 50, 72), 4);
        P.setPen(QPen(CRed, 6));
        P.drawLine(QPointF(34, 50), QPointF(66, 50));
        break;
    case TPicture::ppComments:
        P.setPen(QPen(CBlue.darker(120), 3));
        P.setBrush(CPaleBlue);
        P.drawRoundedRect(QRectF(6, 10, 88, 62), 14, 14);
        P.drawPolygon(QPolygonF({QPointF(24, 70), QPointF(44, 70), QPointF(18, 94)}));
        Lines(P, QRectF(10, 12, 80, 56), 3);
        break;
    case TPicture::ppLineChart:
        P.setPen(QPen(CGrey, 4));
        P.drawLine(QPointF(10, 6), QPointF(10, 92));
        P.drawLine(QPointF(8, 90), QPointF(96, 90));
        P.setPen(QPen(CRed, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        P.drawPolyline(QPolygonF({QPointF(16, 70), QPointF(38, 48), QPointF(58, 60), QPointF(90, 18)}));
        P.setPen(QPen(CGreen, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        P.drawPolyline(QPolygonF({QPointF(16, 82), QPointF(40, 76), QPointF(62, 80), QPointF(90, 56)}));
        break;
    case TPicture::ppIncremental:
        P.setPen(Qt::NoPen);
        for (int I = 0; I < 4; ++I) {
            P.setBrush(I % 2 ? CLightBlue : CBlue);
            // Heights grow as 24, 44, 64 and 84, and subtracting them from 92 keeps the bars on
            // one base line.
            const qreal H = 24 + I * 20;
            P.drawRect(QRectF(8 + I * 22, 92 - H, 18, H));
        }
        P.setPen(QPen(CGreen, 6, Qt::SolidLine, Qt::RoundCap));
        P.drawLine(QPointF(14, 54), QPointF(84, 10));
        break;
    case TPicture::ppSettings: Gear(P); break;
    case TPicture::ppHelp: Disc(P, CGreen, QStringLiteral("?")); break;
    case TPicture::ppAbout: Disc(P, CBlue, QStringLiteral("i")); break;
    case TPicture::ppOpened:
        P.setPen(Qt::NoPen);
        P.setBrush(CGreen);
        P.drawEllipse(QRectF(14, 14, 72, 72));
        P.setPen(QPen(Qt::white, 12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        P.drawPolyline(QPolygonF({QPointF(30, 52), QPointF(44, 66), QPointF(70, 36)}));
        break;
    case TPicture::ppHint: Disc(P, COrange, QStringLiteral("!")); break;
    case TPicture::ppDelete:
        P.setPen(QPen(CRed, 14, Qt::SolidLine, Qt::RoundCap));
        P.drawLine(QPointF(22, 22), QPointF(78, 78));
        P.drawLine(QPointF(78, 22), QPointF(22, 78));
        break;
    case TPicture::ppBanner: break;
    }
}

} // namespace

QPixmap Picture(TPicture AKind, int AWidth, int AHeight)
{
    // Leaving out the height asks for a square picture.
    if (AHeight <= 0)
        AHeight = AWidth;
    QPixmap Result(AWidth, AHeight);
    Result.fill(Qt::transparent);
    QPainter P(&Result);
    P.setRenderHint(QPainter::Antialiasing);
    // Painted before the scaling below, because a wide banner would stretch the lettering. The
    // font follows the height alone: a height of 60 gives 20 pixels, whatever the width.
    if (AKind == TPicture::ppBanner) {
        QLinearGradient G(0, 0, AWidth, 0);
        G.setColorAt(0, CBlue);
        G.setColorAt(1, CPaleBlue);
        P.fillRect(Result.rect(), G);
        QFont F(QStringLiteral("DejaVu Sans"));
        F.setBold(true);
        F.setPixelSize(AHeight / 3);
        P.setFont(F);
        P.setPen(Qt::white);
        P.drawText(QRect(12, 0, AWidth, AHeight), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Quillmark Pro"));
        return Result;
    }
    // Drawn on a 100 x 100 canvas, scaled to the requested size.
    P.scale(AWidth / 100.0, AHeight / 100.0);
    Paint(P, AKind);
    return Result;
}

QIcon PictureIcon(TPicture AKind)
{
    QIcon Icon;
    // Each size is painted on its own rather than shrunk from one bitmap. For a size in between,
    // QIcon scales one of these.
    for (int Size : {16, 32, 64})
        Icon.addPixmap(Picture(AKind, Size));
    return Icon;
}

QLabel *PictureLabel(TPicture AKind, int ASize, QWidget *AParent)
{
    auto *Label = new QLabel(AParent);
    Label->setPixmap(Picture(AKind, ASize));
    Label->setFixedSize(ASize, ASize);
    return Label;
}
