#pragma once
// What the glyph files share: the drawing helpers and the shapes used by more than one family of
// glyphs, and the part of the glyph table each family's file adds.

#include "glyphs.h"

#include <QPen>

#include <functional>
#include <initializer_list>
#include <map>

namespace respack {

// A round-capped, round-joined pen.
QPen Stroke(const QColor& c, qreal w = 1.0);
void Poly(QPainter& p, std::initializer_list<QPointF> pts, const QColor& fill,
          const QColor& line = palette::outline, qreal w = 1.0);
// A line ending in a filled arrow head.
void Arrow(QPainter& p, QPointF from, QPointF to, const QColor& c, qreal width = 2.0, qreal head = 4.5);
// An arc (degrees, Qt's counter-clockwise convention) ending in an arrow head.
void ArcArrow(QPainter& p, const QRectF& ellipse, qreal startDeg, qreal spanDeg, const QColor& c,
              qreal width = 2.0, qreal head = 4.0);
// Text centred in `r`, `px` pixels high.
void Text(QPainter& p, const QRectF& r, const QString& text, const QColor& c, qreal px, bool bold = true,
          bool italic = false, const QString& family = "DejaVu Sans");
// A colour named in a glyph's arguments ("red", "grey", ...), or `fallback`.
QColor Named(const QString& name, const QColor& fallback);
// A glyph's argument `i`, or `fallback` when there are fewer.
QString Arg(const QStringList& a, int i, const QString& fallback = {});

// Shapes drawn both as glyphs and inside badges.
void Eye(QPainter& p, const QPointF& c, qreal s);
void Wand(QPainter& p, const QPointF& from, const QPointF& to);
void Pencil(QPainter& p, const QPointF& tip, qreal len, qreal w);

using TDraw = std::function<void(QPainter&, const QStringList&)>;
using TGlyphTable = std::map<QString, TDraw>;

// The families of glyphs, each adding its glyphs to the table by name.
void AddEditViewGlyphs(TGlyphTable& table);
void AddPartGlyphs(TGlyphTable& table);
void AddActorGlyphs(TGlyphTable& table);
void AddAnimationGlyphs(TGlyphTable& table);

} // namespace respack
