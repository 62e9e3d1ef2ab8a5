#pragma once

// Text encodings of INI files: UTF-8 where a line is valid UTF-8, Windows-1252
// (the 8-bit code page of the Windows installs these files come from) otherwise.

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace ha::ini_codec {

// True when `bytes` is well-formed UTF-8 (no overlong forms, surrogates or
// code points above U+10FFFF).
bool isValidUtf8(const char* bytes, qsizetype size);

// One line's bytes as text: UTF-8 when valid, else Windows-1252. `windows1252`
// tells which was used.
QString decodeLine(const char* bytes, qsizetype size, bool* windows1252);

QString decodeWindows1252(const char* bytes, qsizetype size);

// True when every character of `text` has a Windows-1252 byte.
bool fitsWindows1252(QStringView text);
// `text` in Windows-1252; only for text that fits.
QByteArray encodeWindows1252(QStringView text);

// True when every line of Windows-1252 `bytes` reads back as Windows-1252:
// a line whose 8-bit bytes happen to form valid UTF-8 (such as "Ã©") would be
// read as UTF-8 and must be written in UTF-8 instead.
bool readsBackAsWindows1252(const QByteArray& bytes);

} // namespace ha::ini_codec
