/*
 * Loads and saves the tabs' pictures. loadPicture decides the type from the file name's ending and
 * decodes with QImageReader. It then flattens the result onto an opaque white RGB32 image, so
 * callers never see alpha. savePictureFile writes BMP through QSaveFile, or deletes the file when
 * handed a null picture.
 */
#include "workspace/picture_files.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>

namespace ha {

LoadedPicture loadPicture(const QString& path)
{
    // "photo.png" gives "PNG", while "shot.jpeg" gives "PEG" and is refused as an unknown type.
    const QString ending = path.right(3).toUpper();
    if (ending == QLatin1String("WMF") || ending == QLatin1String("EMF"))
        return {{},
                QStringLiteral("%1: Windows metafiles (WMF, EMF) cannot be shown. Save the picture as PNG, JPG, GIF "
                               "or BMP and load that file.")
                    .arg(QFileInfo(path).fileName())};
    static const QStringList known{QStringLiteral("BMP"), QStringLiteral("GIF"), QStringLiteral("JPG"),
                                   QStringLiteral("PNG")};
    if (!known.contains(ending))
        return {{},
                QStringLiteral("%1: unknown picture type. Pictures can be PNG, GIF, JPG or BMP files.")
                    .arg(QFileInfo(path).fileName())};
    QImageReader reader(path);
    // With auto-transform on, orientation metadata such as EXIF rotation is applied while
    // decoding.
    reader.setAutoTransform(true);
    QImage decoded = reader.read();
    if (decoded.isNull())
        return {{}, QStringLiteral("%1: the picture cannot be read (%2).").arg(QFileInfo(path).fileName(),
                                                                             reader.errorString())};
    // Drawn onto a bitmap of its size: transparent parts come out white.
    QImage bitmap(decoded.size(), QImage::Format_RGB32);
    // The white fill comes before the draw, so alpha blending turns transparent pixels white.
    bitmap.fill(Qt::white);
    {
        QPainter p(&bitmap);
        p.drawImage(0, 0, decoded);
    }
    return {bitmap, {}};
}

QStringList pictureDialogFilters()
{
    return {QStringLiteral("All (*.png;*.gif;*.jpg;*.bmp)"), QStringLiteral("PNG image (*.png)"),
            QStringLiteral("GIF image (*.gif)"), QStringLiteral("JPEG image (*.jpg)"),
            QStringLiteral("Bitmaps (*.bmp)")};
}

bool savePictureFile(const QImage& picture, const QString& path, QString* error)
{
    if (picture.isNull()) {
        // A file that does not exist already counts as success.
        if (QFileInfo::exists(path) && !QFile::remove(path)) {
            if (error)
                *error = QStringLiteral("Cannot remove %1").arg(path);
            return false;
        }
        return true;
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old picture in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    QImageWriter writer(&file, "bmp"); // 24 bits per pixel for any colour picture
    // A picture with alpha is converted to RGB32 first, so the bitmap holds no alpha.
    if (!writer.write(picture.hasAlphaChannel() ? picture.convertToFormat(QImage::Format_RGB32) : picture)
        || !file.commit()) {
        if (error)
            *error = QStringLiteral("Cannot write %1: %2").arg(path, writer.error() != QImageWriter::UnknownError
                                                                         ? writer.errorString()
                                                                         : file.errorString());
        // This discards the temporary file.
        file.cancelWriting();
        return false;
    }
    return true;
}

} // namespace ha
