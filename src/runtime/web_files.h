#pragma once

// The web page's own files (the template, its script, style sheet, pictures
// and the chart page) travel inside the program and are installed into the
// web folder: missing files are written, and all of them are written again
// when the program brings a different set (a stamp in web/tpl tells which).

#include <QString>

namespace ha {

bool installWebFiles(const QString& webFolder, QString* error);

// The resource folder they come from.
inline const QString kWebFilesResource = QStringLiteral(":/webpage");

} // namespace ha
