#pragma once

// The tabs' pictures: loading by the file's ending, and keeping them as 24-bit
// bitmap files in the images folder.

#include <QImage>
#include <QString>
#include <QStringList>

namespace ha {

struct LoadedPicture {
    QImage image; // RGB, no alpha (transparent parts on white); null on failure
    QString error;
};

// The type is taken from the last three characters of the name, in capitals:
// BMP, GIF, JPG and PNG are decoded; WMF and EMF (Windows metafiles) and any
// other ending are refused with a message that says why.
LoadedPicture loadPicture(const QString& path);

// The picture dialog's filters: "All (*.png;*.gif;*.jpg;*.bmp)" and one per format.
QStringList pictureDialogFilters();

// Writes the picture as a 24-bit bitmap file, atomically; an empty picture
// removes the file, so that a stale picture of another tab cannot come back.
bool savePictureFile(const QImage& picture, const QString& path, QString* error);

} // namespace ha
