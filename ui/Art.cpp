/*
 * Finds pictures among the Qt resources under :/art by id and draws a replacement with QPainter
 * when one cannot be loaded. The public functions share the same pattern: try the file, test for a
 * null pixmap, then draw. A movie tile passes through three steps: MovieTileArt gets the picture,
 * WithThumbnail paints over it, and ToTileBitmap crops it into the imaging layer's bitmap. No
 * picture is cached here, so each call loads or draws again. As QPixmap is used, the Qt GUI
 * application must exist first.
 */
#include "ui/Art.h"

#include <QFile>
#include <QIcon>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>
#include <vector>

#include "resources/dialogs/MoviesIds.h"

namespace ui {
namespace {

// A missing file and one that cannot be decoded both give a null pixmap, which callers take as the
// sign to fall back.
QPixmap Load(const QString& path) {
    QPixmap pixmap;
    if (QFile::exists(path)) pixmap.load(path);
    return pixmap;
}

// A stand-in: a rounded square in a colour of its own per id, so that buttons can be told apart.
QPixmap PlaceholderIcon(unsigned id, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The factor 47 shares no divisor with 360, so neighbouring ids get hues far apart and small
    // ids repeat a hue only 360 ids later. Id 10 gives 470 % 360 = 110.
    QColor colour = QColor::fromHsv(int((id * 47) % 360), 150, 200);
    p.setBrush(colour);
    p.setPen(colour.darker(140));
    // The one-pixel inset keeps the outline inside the pixmap: at size 32 the square is 30 wide
    // with corners of radius 6.4.
    p.drawRoundedRect(QRectF(1, 1, size - 2, size - 2), size / 5.0, size / 5.0);
    return pixmap;
}

// Two circling arrows, the program's sign, drawn at a turn of angle degrees.
void DrawArrows(QPainter& p, QRectF r, double angle, QColor colour) {
    // Saved and restored because the move and turn below would otherwise stay on the caller's
    // painter.
    p.save();
    p.translate(r.center());
    p.rotate(angle);
    // The stroke is an eighth of the width but at least 1.5, so small icons stay readable: a width
    // of 14 gives 1.75, a width of 8 gives 1.5.
    QPen pen(colour, std::max(1.5, r.width() / 8));
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Centred on the origin, which translate() has put in the middle of r, so that the rotation
    // turns the arcs in place.
    QRectF arc(-r.width() / 3, -r.height() / 3, r.width() * 2 / 3, r.height() * 2 / 3);
    // Qt counts arc angles in sixteenths of a degree. The arcs run from 20 to 160 and from 200 to
    // 340 degrees, leaving two gaps of 40.
    p.drawArc(arc, 20 * 16, 140 * 16);
    p.drawArc(arc, 200 * 16, 140 * 16);
    p.restore();
}

}  // namespace

QPixmap ArtIcon(unsigned iconId, int size) {
    // icons/icon-<id>-<size>.png; another size of the same icon is scaled when that one is missing.
    QPixmap pixmap = Load(QStringLiteral(":/art/icons/icon-%1-%2.png").arg(iconId).arg(size));
    if (!pixmap.isNull()) return pixmap;
    // Largest first, so that a picture is normally scaled down rather than up: for size 32 with
    // only 48 and 16 present, 48 is taken. The aspect ratio is kept, so a picture that is not
    // square comes out smaller than size on one side.
    for (int other : {256, 128, 64, 48, 32, 24, 16}) {
        pixmap = Load(QStringLiteral(":/art/icons/icon-%1-%2.png").arg(iconId).arg(other));
        if (!pixmap.isNull()) return pixmap.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return PlaceholderIcon(iconId, size);
}

QPixmap ArtBitmap(unsigned bitmapId, QSize fallbackSize) {
    const char* name = bitmapId == 176 ? "banner" : bitmapId == 178 ? "about" : nullptr;
    QPixmap pixmap = name ? Load(QStringLiteral(":/art/%1.png").arg(QLatin1String(name)))
                          : Load(QStringLiteral(":/art/bitmaps/%1.png").arg(bitmapId));
    if (!pixmap.isNull()) return pixmap;
    // The overload without a size passes an invalid QSize and so ends up with 126 by 79 here.
    QSize size = fallbackSize.isValid() && !fallbackSize.isEmpty() ? fallbackSize : QSize(126, 79);
    // A new pixmap of a given size has undefined contents, so both branches below fill the whole
    // of it before drawing anything else.
    pixmap = QPixmap(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The shape alone decides, not the id: 300 by 60 passes 2 * 60 + 40 = 160 and becomes a
    // banner, while 126 by 79 stays below 198 and becomes the handheld.
    if (size.width() > 2 * size.height() + 40) {
        // A banner: a dark band the white status line is read on.
        QLinearGradient gradient(0, 0, size.width(), 0);
        gradient.setColorAt(0, QColor(0x1d, 0x2b, 0x4a));
        gradient.setColorAt(1, QColor(0x35, 0x5d, 0x9c));
        p.fillRect(pixmap.rect(), gradient);
    } else {
        // The handheld with the arrows on its screen.
        p.fillRect(pixmap.rect(), Qt::white);
        QRectF body(size.width() * 0.05, size.height() * 0.25, size.width() * 0.9, size.height() * 0.5);
        p.setBrush(QColor(0x30, 0x30, 0x34));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(body, body.height() / 2, body.height() / 2);
        // Centred in the body: 0.28 is half of the width 0.56, and 0.12 above and below leaves
        // 0.76 of the height.
        QRectF screen(body.center().x() - body.width() * 0.28, body.top() + body.height() * 0.12,
                      body.width() * 0.56, body.height() * 0.76);
        p.setBrush(QColor(0x4a, 0x7d, 0xc9));
        p.drawRect(screen);
        DrawArrows(
            p,
            QRectF(screen.center().x() - screen.height() / 2, screen.top(), screen.height(), screen.height()),
            0, Qt::white);
    }
    return pixmap;
}

QPixmap ArtBitmap(unsigned bitmapId) {
    return ArtBitmap(bitmapId, QSize());
}

QIcon TrayStateIcon(int state) {
    QIcon icon;
    // Both sizes go into one icon so that Qt can choose the fitting one. One file found is enough
    // to skip the drawing.
    for (int size : {16, 32}) {
        // The state is padded to two digits, so state 3 looks for state-03-16.png.
        QPixmap file =
            Load(QStringLiteral(":/art/tray/state-%1-%2.png").arg(state, 2, 10, QLatin1Char('0')).arg(size));
        if (!file.isNull()) icon.addPixmap(file);
    }
    if (!icon.isNull()) return icon;
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // 0 not connected, 1 connected, 2 to 13 the sync's frames, 14 the last sync had errors.
    QColor colour = state == 0    ? QColor(0x90, 0x90, 0x90)
                    : state == 1  ? QColor(0x2e, 0x9d, 0x4a)
                    : state == 14 ? QColor(0xe0, 0x46, 0x3c)
                                  : QColor(0x2f, 0x6f, 0xd0);
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(1, 1, 14, 14));
    // Twelve frames of 30 degrees: state 2 is at 0 and state 13 at 330, so going back to state 2
    // continues the turn without a jump.
    if (state >= 2 && state <= 13) DrawArrows(p, QRectF(1, 1, 14, 14), (state - 2) * 30.0, Qt::white);
    return QIcon(pixmap);
}

namespace {

constexpr int kMovieArtWidth = 72;
// 22 + 50 is the art's full width of 72, so the last two columns of a thumbnail of full width fall
// outside the 70 that ToTileBitmap keeps.
constexpr int kMovieThumbX = 22;

// The stand-in for a tile picture the art lacks.
QImage DrawMovieTile(unsigned id) {
    QImage image(kMovieArtWidth, kMovieTileHeight, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (id == IDB_MOVIE_TILE || id == IDB_MOVIE_TILE_CHECKED) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x14, 0x21, 0x3d));
        p.drawRoundedRect(QRectF(0.5, 0.5, kMovieArtWidth - 1, kMovieTileHeight - 1), 4, 4);
        QRectF box(1.5, 13.5, 10, 10);
        p.setBrush(Qt::white);
        p.setPen(QPen(QColor(0x1b, 0x28, 0x45), 1));
        p.drawRect(box);
        if (id == IDB_MOVIE_TILE_CHECKED) {
            QPen tick(QColor(0x27, 0xae, 0x60), 2);
            tick.setCapStyle(Qt::RoundCap);
            p.setPen(tick);
            p.drawPolyline(QPolygonF({QPointF(3.5, 18.5), QPointF(6, 21.5), QPointF(10, 15.5)}));
        }
        return image;
    }
    // Ids other than failed and queued are treated as frames of the converting sign.
    QColor colour = id == IDB_MOVIE_FAILED   ? QColor(0xe0, 0x46, 0x3c)
                    : id == IDB_MOVIE_QUEUED ? QColor(0xf5, 0xc5, 0x42)
                                             : QColor(0xf3, 0x9c, 0x32);
    // Comes to x = 22 + 10 - 2 = 30, so the sign covers columns 30 to 60 and rows 4 to 34 of the
    // 38.
    QRectF sign(kMovieThumbX + (kMovieThumbWidth - 30) / 2.0 - 2, 4, 30, 30);
    p.setBrush(colour);
    p.setPen(QPen(colour.darker(130), 1));
    p.drawEllipse(sign);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    QPointF c = sign.center();
    if (id == IDB_MOVIE_FAILED) {
        p.drawRoundedRect(QRectF(c.x() - 10, c.y() - 3, 20, 6), 2, 2);
    } else if (id == IDB_MOVIE_QUEUED) {
        for (int i = -1; i <= 1; ++i) p.drawEllipse(QPointF(c.x() + i * 8, c.y()), 2.6, 2.6);
    } else {
        // The wave moves a quarter of its length per frame.
        const int frame = int(id - IDB_MOVIE_CONVERTING_1);
        QPainterPath wave;
        for (int x = -11; x <= 11; ++x) {
            // One wave is 12 pixels long and each frame shifts it by 3, so the fourth frame after
            // any given one looks the same again.
            double y = c.y() + 5 * std::sin((x + frame * 3) * 3.14159 / 6);
            // The path has to start with moveTo, or its first line would be drawn from the image's
            // corner.
            if (x == -11)
                wave.moveTo(c.x() + x, y);
            else
                wave.lineTo(c.x() + x, y);
        }
        QPen pen(Qt::white, 2.5);
        pen.setCapStyle(Qt::RoundCap);
        p.strokePath(wave, pen);
    }
    return image;
}

QImage MovieTileArt(unsigned id) {
    // Tested here because ArtBitmap draws its own general picture for a missing file, and its
    // result could not show that the tile's art is absent.
    if (QFile::exists(QStringLiteral(":/art/bitmaps/%1.png").arg(id)))
        return ArtBitmap(id).toImage().convertToFormat(QImage::Format_ARGB32);
    return DrawMovieTile(id);
}

// Draws the thumbnail over the tile's art at its place, opaque.
QImage WithThumbnail(QImage art, const imaging::cBitmap* thumbnail) {
    // No thumbnail, or an invalid one, leaves the tile as it is.
    if (!thumbnail || !imaging::IsValidBitmap(*thumbnail)) return art;
    // Holds a whole thumbnail row, even where the loops below clip it to the art. The pixel writes
    // rely on art having 32 bits per pixel, which MovieTileArt ensures.
    std::vector<uint8_t> rgba(size_t{thumbnail->m_width} * 4);
    for (uint32_t y = 0; y < thumbnail->m_height && int(y) < art.height(); ++y) {
        imaging::ReadRowRgba(*thumbnail, y, rgba.data());
        auto* out = reinterpret_cast<QRgb*>(art.scanLine(int(y)));
        for (uint32_t x = 0; x < thumbnail->m_width && kMovieThumbX + int(x) < art.width(); ++x)
            out[kMovieThumbX + x] = qRgb(rgba[x * 4], rgba[x * 4 + 1], rgba[x * 4 + 2]);
    }
    return art;
}

// The leftmost columns of a picture as a 32-bit bitmap of the tile's size.
imaging::BitmapPtr ToTileBitmap(const QImage& art) {
    imaging::BitmapPtr bitmap = imaging::MakeBitmap(kMovieTileWidth, kMovieTileHeight, 32, true);
    if (!bitmap) return bitmap;
    // Makes the QRgb reads below valid whatever format came in, with colours not premultiplied by
    // alpha.
    QImage image = art.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < kMovieTileHeight && y < image.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uint8_t* out = bitmap->Row(uint32_t(y));
        for (int x = 0; x < kMovieTileWidth && x < image.width(); ++x) {
            // The bytes are written in the order blue, green, red, alpha.
            out[x * 4 + 0] = uint8_t(qBlue(in[x]));
            out[x * 4 + 1] = uint8_t(qGreen(in[x]));
            out[x * 4 + 2] = uint8_t(qRed(in[x]));
            out[x * 4 + 3] = uint8_t(qAlpha(in[x]));
        }
    }
    return bitmap;
}

}  // namespace

imaging::BitmapPtr MovieTileBitmap(unsigned artId, const imaging::cBitmap* thumbnail) {
    // The thumbnail is placed in the art's own 72-column coordinates, so it must be drawn before
    // the crop. A null bitmap is passed on to the caller.
    return ToTileBitmap(WithThumbnail(MovieTileArt(artId), thumbnail));
}

}  // namespace ui
