// The actor and control-panel glyphs: skeletons, bones, joints and springs, figures and lights, and the
// panels, rows, groups and sliders of a control panel.

#include "glyphs_internal.h"

#include <QPainterPath>

namespace respack {

using namespace palette;

namespace {

// Draws one vertical slider for the panel glyphs: a track from top to bottom at x, and a 4.4 by 3
// knob centred on (x, knob). The knob is drawn after the track, so it covers it.
void Slider(QPainter& p, qreal x, qreal top, qreal bottom, qreal knob, const QColor& c) {
    p.setPen(Stroke(dark, 1.5));
    p.drawLine(QPointF(x, top), QPointF(x, bottom));
    p.setPen(Stroke(outline, 0.8));
    p.setBrush(c);
    p.drawRoundedRect(QRectF(x - 2.2, knob - 1.5, 4.4, 3), 0.8, 0.8);
}

} // namespace

// Adds the actor and control-panel entries to the shared glyph table. None of these lambdas reads
// its argument list, so each glyph always looks the same.
void AddActorGlyphs(TGlyphTable& table) {
    table.insert({
        {"skeleton",
         [](QPainter& p, const QStringList&) {
             // Joint positions for the figure. The hands (lh, rh) hang from the neck and the feet
             // (lf, rf) from the hip, so six bone segments join seven points.
             const QPointF head(12, 4.5), neck(12, 8), hip(12, 14), lh(6, 12.5), rh(18, 12.5), lf(8, 21.5),
                 rf(16, 21.5);
             // Bones are drawn first, then the joints, then the head. Each later circle covers the
             // line ends meeting at it.
             p.setPen(Stroke(dark, 2.2));
             // Each pair is a segment from its first point to its second; x and y are the two
             // endpoints, not coordinates.
             for (auto [x, y] :
                  {std::pair{head, neck}, {neck, hip}, {neck, lh}, {neck, rh}, {hip, lf}, {hip, rf}})
                 p.drawLine(x, y);
             p.setPen(Stroke(outline, 0.8));
             p.setBrush(orange);
             for (QPointF j : {neck, hip, lh, rh, lf, rf})
                 p.drawEllipse(j, 1.7, 1.7);
             p.setBrush(yellowLight);
             p.drawEllipse(head, 2.6, 2.6);
         }},
        {"bones",
         [](QPainter& p, const QStringList&) {
             // The bone is built around the origin and then turned -40 degrees about the canvas
             // centre. save/restore keeps the transform from leaking into later glyphs on the same
             // painter.
             p.save();
             p.translate(12, 12);
             p.rotate(-40);
             QPainterPath bone;
             // The shaft is 14 by 3.2. The four circles at x = ±8, y = ±2 overlap its ends to form
             // the knobbed tips.
             bone.addRoundedRect(QRectF(-7, -1.6, 14, 3.2), 1, 1);
             for (qreal x : {-8.0, 8.0})
                 for (qreal y : {-2.0, 2.0})
                     bone.addEllipse(QPointF(x, y), 2.4, 2.4);
             p.setPen(Stroke(outline, 0.9));
             p.setBrush(QColor("#fcf3d8"));
             // simplified() merges the shaft and the four circles into one outline. Without it,
             // the stroke would also trace the overlaps inside the bone.
             p.drawPath(bone.simplified());
             p.restore();
         }},
        {"bulb",
         [](QPainter& p, const QStringList&) {
             p.setPen(Stroke(brown, 1));
             p.setBrush(yellowLight);
             QPainterPath glass;
             // The glass runs from (9, 15) up to its top at (12, 2.5) and back down to (15, 15).
             // This matches the 9 to 15 width of the base drawn below it.
             glass.moveTo(9, 15);
             glass.cubicTo(4, 11, 5, 2.5, 12, 2.5);
             glass.cubicTo(19, 2.5, 20, 11, 15, 15);
             glass.closeSubpath();
             p.drawPath(glass);
             p.setPen(Stroke(outline, 0.9));
             p.setBrush(mid);
             p.drawRoundedRect(QRectF(9, 15, 6, 5), 1, 1);
             p.drawLine(QPointF(9, 17.5), QPointF(15, 17.5));
             p.setBrush(dark);
             p.drawRect(QRectF(10.5, 20, 3, 1.8));
             // The filament is drawn last, so it shows over the glass fill.
             p.setPen(Stroke(orange, 1));
             p.drawPolyline(QPolygonF({QPointF(10, 14.5), QPointF(10.5, 9), QPointF(12, 11), QPointF(13.5, 9),
                                       QPointF(14, 14.5)}));
         }},
        {"joint",
         [](QPainter& p, const QStringList&) {
             // A wide 4.2 outline stroke is laid under the 2.4 coloured strokes of the same lines.
             // This leaves a dark border around each limb.
             p.setPen(Stroke(outline, 4.2));
             p.drawLine(QPointF(4, 19), QPointF(11, 12));
             p.drawLine(QPointF(11, 12), QPointF(20, 9));
             p.setPen(Stroke(mid, 2.4));
             p.drawLine(QPointF(4, 19), QPointF(11, 12));
             p.setPen(Stroke(blueLight, 2.4));
             p.drawLine(QPointF(11, 12), QPointF(20, 9));
             p.setPen(Stroke(outline, 1));
             p.setBrush(orange);
             // The joint circle sits at the shared point (11, 12) and is drawn last, so it hides
             // where the two limbs meet.
             p.drawEllipse(QPointF(11, 12), 3.3, 3.3);
         }},
        {"spring",
         [](QPainter& p, const QStringList&) {
             // The zigzag starts at (12, 3.5), the lower edge of the top plate. It ends at (12,
             // 20.5), the upper edge of the bottom plate.
             QPolygonF zig;
             zig << QPointF(12, 3.5);
             // Even i goes to x = 17 and odd i to x = 7, stepping 2.2 down each time. So the seven
             // points run from y 5.5 to 5.5 + 6 × 2.2 = 18.7.
             for (int i = 0; i < 7; ++i)
                 zig << QPointF(i % 2 ? 7 : 17, 5.5 + i * 2.2);
             zig << QPointF(12, 20.5);
             p.setPen(Stroke(blue, 1.6));
             p.drawPolyline(zig);
             // The plates are drawn after the coil, so they cover its ends.
             p.setPen(Stroke(outline, 1));
             p.setBrush(mid);
             p.drawRect(QRectF(5, 1.5, 14, 2.5));
             p.drawRect(QRectF(5, 20, 14, 2.5));
         }},
        {"minifig",
         [](QPainter& p, const QStringList&) {
             p.setPen(Stroke(outline, 0.9));
             p.setBrush(yellow);
             p.drawRect(QRectF(10.5, 1, 3, 1.5));
             p.drawRoundedRect(QRectF(8.5, 2.5, 7, 5.5), 1.5, 1.5);
             p.setBrush(red);
             p.drawPolygon(
                 QPolygonF({QPointF(8, 8.5), QPointF(16, 8.5), QPointF(17.5, 15), QPointF(6.5, 15)}));
             p.setBrush(yellow);
             p.drawEllipse(QPointF(5.5, 15), 1.4, 1.4);
             p.drawEllipse(QPointF(18.5, 15), 1.4, 1.4);
             p.setBrush(blue);
             p.drawRect(QRectF(7, 15, 10, 2.5));
             p.drawRect(QRectF(7, 17.5, 4.6, 5));
             p.drawRect(QRectF(12.4, 17.5, 4.6, 5));
             // The eyes are drawn without a pen, as plain dots over the face.
             p.setPen(Qt::NoPen);
             p.setBrush(outline);
             p.drawEllipse(QPointF(10.7, 5), 0.6, 0.6);
             p.drawEllipse(QPointF(13.3, 5), 0.6, 0.6);
         }},
        {"spot",
         [](QPainter& p, const QStringList&) {
             // The beam is translucent (alpha 170) and drawn first. The lamp housing then covers
             // its narrow end, and it widens down to the floor ellipse at y = 21.
             QColor beam = yellowLight;
             beam.setAlpha(170);
             p.setPen(Qt::NoPen);
             p.setBrush(beam);
             p.drawPolygon(QPolygonF({QPointF(8, 8), QPointF(3, 21), QPointF(21, 21), QPointF(13, 6)}));
             p.setPen(Stroke(outline, 1));
             p.setBrush(dark);
             // The housing is turned 25 degrees about (10.5, 6). save/restore undoes the turn
             // before the floor ellipse is drawn.
             p.save();
             p.translate(10.5, 6);
             p.rotate(25);
             p.drawRoundedRect(QRectF(-4, -4, 8, 6), 1.2, 1.2);
             p.restore();
             p.setBrush(yellow);
             p.drawEllipse(QPointF(12, 21), 8.5, 1.8);
         }},
        {"tablet",
         [](QPainter& p, const QStringList&) {
             p.setPen(Stroke(outline));
             p.setBrush(dark);
             p.drawRoundedRect(QRectF(1.5, 6.5, 21, 14), 2, 2);
             p.setBrush(light);
             p.drawRect(QRectF(5, 9, 14, 9));
             // The stylus is a 2.6 outline stroke with a 1.2 mid stroke laid over it, which gives
             // an outlined pen shape.
             p.setPen(Stroke(outline, 2.6));
             p.drawLine(QPointF(11, 14), QPointF(20, 2));
             p.setPen(Stroke(mid, 1.2));
             p.drawLine(QPointF(12, 12.7), QPointF(19.7, 2.4));
         }},
        {"panel",
         [](QPainter& p, const QStringList&) {
             p.setPen(Stroke(outline));
             p.setBrush(light);
             p.drawRoundedRect(QRectF(2.5, 2.5, 19, 19), 2, 2);
             // All three tracks run from 5.5 to 18.5. The knobs at 9, 15 and 11 put each slider at
             // a different setting.
             Slider(p, 7, 5.5, 18.5, 9, blue);
             Slider(p, 12, 5.5, 18.5, 15, green);
             Slider(p, 17, 5.5, 18.5, 11, orange);
         }},
        {"rows",
         [](QPainter& p, const QStringList&) {
             p.setPen(Stroke(outline));
             p.setBrush(light);
             p.drawRoundedRect(QRectF(2.5, 2.5, 19, 19), 2, 2);
             // Three rows, each 3.8 tall, start every 5.2 units (y = 5, 10.2, 15.4). Only the
             // middle one (i == 1) is filled as selected.
             for (int i = 0; i < 3; ++i) {
                 p.setPen(Stroke(outline, 0.8));
                 p.setBrush(i == 1 ? blueLight : paper);
                 p.drawRect(QRectF(5, 5 + i * 5.2, 14, 3.8));
             }
         }},
        {"group",
         [](QPainter& p, const QStringList&) {
             // A dash pattern of 2 on and 1.5 off, in pen widths, marks the box as a group rather
             // than a solid panel.
             QPen dash = Stroke(blue, 1.1);
             dash.setDashPattern({2, 1.5});
             p.setPen(dash);
             p.setBrush(blueLight.lighter(150));
             p.drawRoundedRect(QRectF(2.5, 2.5, 19, 19), 3, 3);
             Slider(p, 8.5, 5.5, 18.5, 10, blue);
             Slider(p, 15.5, 5.5, 18.5, 14, orange);
         }},
        {"slider",
         [](QPainter& p, const QStringList&) {
             p.setPen(Stroke(dark, 2.0));
             p.drawLine(QPointF(3, 12), QPointF(21, 12));
             // The blue part of the track runs from 3 to 10, up to the middle of the knob (8 to
             // 13). This shows the filled part of the range.
             p.setPen(Stroke(blue, 2.0));
             p.drawLine(QPointF(3, 12), QPointF(10, 12));
             p.setPen(Stroke(outline, 1));
             p.setBrush(blueLight);
             p.drawRoundedRect(QRectF(8, 6, 5, 12), 1.5, 1.5);
         }},
        {"follow",
         [](QPainter& p, const QStringList&) {
             // The dashed curve runs from the blue dot at (5, 19) toward the orange dot. It ends
             // at (15, 8), about at the orange dot's edge.
             QPen dash = Stroke(dark, 1.1);
             dash.setDashPattern({1.5, 1.5});
             p.setPen(dash);
             p.setBrush(Qt::NoBrush);
             QPainterPath path;
             path.moveTo(5, 19);
             path.cubicTo(5, 9, 12, 14, 15, 8);
             p.drawPath(path);
             p.setPen(Stroke(outline, 0.9));
             p.setBrush(orange);
             p.drawEllipse(QPointF(18, 5.5), 3, 3);
             p.setBrush(blueLight);
             p.drawEllipse(QPointF(5, 19), 3, 3);
         }},
    });
}

} // namespace respack
