// Builds the resource pack (resources.qrp) from the manifest: every resource of the program's catalogue,
// at its size, drawn from the recipe the manifest gives it.
//
//   qv_respack <manifest> <icon folder> <font file> <output pack>
//
// Manifest lines: a resource name followed by the layers of its picture, drawn in order; "#" starts a
// comment. A layer is "op" or "op:arg,arg":
//   png:NAME        the icon <icon folder>/NAME.png, filling the picture
//   mini:LAYER      any other layer, drawn small in the lower right corner
//   back:LAYER, fore:LAYER   two thirds of the size, upper left and lower right (a pair of objects)
//   badge:KIND      a sign in the lower right corner (plus, cross, left, reset, ...)
//   GLYPH[:ARGS]    one of the program's own glyphs (see glyphs.cpp)
//   font | strip:KIND | wallpaper:N | layout:NAME | state:KIND    whole pictures
// Masked images are flattened over the mask colour (magenta): what the drawing leaves mostly transparent
// becomes the mask colour, the rest is opaque; the bottom-left pixel always carries the mask.

#include "glyphs.h"

#include "app/resource_catalogue.h"
#include "app/resource_pack.h"
#include "foundation/safe_write.h"

#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTextStream>

#include <cstdio>
#include <map>

namespace {

using namespace respack;
using qv::TResourceEntry;
using qv::TResourceKind;

const QRgb kMask = qRgb(255, 0, 255);
const QRgb kMaskNeighbour = qRgb(254, 0, 255);
const QColor kFringe("#efefef"); // what half-transparent edges are blended with: a light toolbar

struct TContext {
    QString iconDir, fontFile;
};

[[noreturn]] void Fail(const QString& message) {
    std::fprintf(stderr, "qv_respack: %s\n", qPrintable(message));
    std::exit(1);
}

void DrawLayer(QPainter& p, const QString& layer, const TContext& ctx, const QString& resource) {
    // Smaller copies of a layer: "mini" in the lower right corner, "back" and "fore" for a pair of
    // overlapping objects (upper left behind, lower right in front).
    struct TPlace {
        const char* prefix;
        qreal x, y, size;
    };
    for (const TPlace& place :
         {TPlace{"mini:", 10, 10, 14}, TPlace{"back:", 0, 0, 17}, TPlace{"fore:", 7, 7, 17}}) {
        if (!layer.startsWith(place.prefix)) continue;
        p.save();
        p.translate(place.x, place.y);
        p.scale(place.size / 24, place.size / 24);
        DrawLayer(p, layer.mid(5), ctx, resource);
        p.restore();
        return;
    }
    const int colon = layer.indexOf(':');
    const QString op = colon < 0 ? layer : layer.left(colon);
    const QStringList args = colon < 0 ? QStringList{} : layer.mid(colon + 1).split(',');
    if (op == "png") {
        QImage icon(ctx.iconDir + "/" + args.value(0) + ".png");
        if (icon.isNull()) Fail(resource + ": no icon " + args.value(0) + ".png");
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(0, 0, 24, 24), icon.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        p.restore();
        return;
    }
    if (!DrawGlyph(p, op, args)) Fail(resource + ": unknown layer \"" + layer + "\"");
}

// Pictures that are drawn whole rather than from layers.
QImage DrawWhole(const QStringList& layers, const TResourceEntry& entry, const TContext& ctx) {
    const QString first = layers.value(0);
    const QString op = first.section(':', 0, 0), arg = first.section(':', 1);
    QImage img;
    if (op == "font")
        img = DrawFontTexture(ctx.fontFile, entry.width, entry.height);
    else if (op == "strip")
        img = DrawButtonStrip(arg, entry.width, entry.height);
    else if (op == "wallpaper")
        img = DrawWallpaper(arg.toInt(), entry.width, entry.height);
    else if (op == "layout")
        img = DrawLayoutPicture(arg, entry.width, entry.height);
    else if (op == "state")
        img = DrawStateImage(arg, entry.width, entry.height);
    else
        return {};
    if (img.isNull()) Fail(QString::fromStdString(entry.name) + ": cannot draw \"" + first + "\"");
    return img;
}

QImage Render(const QStringList& layers, const TResourceEntry& entry, const TContext& ctx) {
    QImage img = DrawWhole(layers, entry, ctx);
    if (!img.isNull()) return img;
    img = QImage(entry.width, entry.height, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.scale(entry.width / 24.0, entry.height / 24.0);
    for (const QString& layer : layers)
        DrawLayer(p, layer, ctx, QString::fromStdString(entry.name));
    return img;
}

bool Masked(TResourceKind kind) {
    return kind != TResourceKind::Wallpaper && kind != TResourceKind::ButtonStrip &&
           kind != TResourceKind::FontTexture;
}

std::vector<uint8_t> Flatten(const QImage& drawn, bool masked) {
    const QImage img = drawn.convertToFormat(QImage::Format_ARGB32);
    std::vector<uint8_t> rgb;
    rgb.reserve(size_t(img.width()) * img.height() * 3);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb px = img.pixel(x, y);
            const int a = qAlpha(px);
            QRgb out;
            if (!masked) {
                out = px;
            } else if (a < 100 || (x == 0 && y == img.height() - 1)) {
                out = kMask;
            } else {
                auto mix = [&](int c, int bg) { return (c * a + bg * (255 - a)) / 255; };
                out = qRgb(mix(qRed(px), kFringe.red()), mix(qGreen(px), kFringe.green()),
                           mix(qBlue(px), kFringe.blue()));
                if (out == kMask) out = kMaskNeighbour;
            }
            rgb.push_back(uint8_t(qRed(out)));
            rgb.push_back(uint8_t(qGreen(out)));
            rgb.push_back(uint8_t(qBlue(out)));
        }
    return rgb;
}

std::map<QString, QStringList> ReadManifest(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) Fail("cannot read " + path);
    std::map<QString, QStringList> recipes;
    QTextStream in(&file);
    int lineNo = 0;
    while (!in.atEnd()) {
        ++lineNo;
        QString line = in.readLine();
        if (const int hash = line.indexOf('#'); hash >= 0) line.truncate(hash);
        QStringList words = line.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
        if (words.isEmpty()) continue;
        const QString name = words.takeFirst();
        if (words.isEmpty()) Fail(QString("%1:%2: %3 has no picture").arg(path).arg(lineNo).arg(name));
        if (!qv::FindResourceSpec(name.toStdString()))
            Fail(QString("%1:%2: %3 is not a resource of the program").arg(path).arg(lineNo).arg(name));
        if (!recipes.emplace(name, words).second)
            Fail(QString("%1:%2: %3 is listed twice").arg(path).arg(lineNo).arg(name));
    }
    return recipes;
}

} // namespace

int main(int argc, char** argv) {
    // Drawing text needs a GUI application, but never a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 5) Fail("usage: qv_respack <manifest> <icon folder> <font file> <output pack>");
    const TContext ctx{QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3])};
    const auto recipes = ReadManifest(QString::fromLocal8Bit(argv[1]));

    qv::TResourcePackWriter pack;
    for (const qv::TResourceEntry& entry : qv::ResourceCatalogue()) {
        const QString name = QString::fromStdString(entry.name);
        auto it = recipes.find(name);
        if (it == recipes.end()) Fail(name + " is missing from the manifest");
        const QImage img = Render(it->second, entry, ctx);
        if (img.width() != entry.width || img.height() != entry.height)
            Fail(name + " came out at the wrong size");
        pack.Add(entry.name, entry.width, entry.height, Flatten(img, Masked(entry.kind)));
    }
    std::string error;
    if (!qv::SafeWriteFile(argv[4], pack.Bytes(), &error)) Fail(QString::fromStdString(error));
    return 0;
}
