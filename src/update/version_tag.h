#pragma once

// The version check's text rules: the published version read from the
// product page's META tag, the four-number compare, and the size and
// progress texts of the download dialog.

#include <QString>

#include <cstdint>

namespace ha {

// The last line of `page` that names "Version" in a META NAME tag gives the
// version in its CONTENT attribute. The name marker must be written exactly
// "META NAME"; "CONTENT=" may be in any letter case. Both values end at the
// next double quote within 255 characters (an empty value when there is none).
// A line whose tag names "Version" but has no CONTENT= is skipped. Empty when
// no line matches.
QString ParseVesionMetaTag(const QString& page);

// 1 when `web` is newer than `current`, -1 when older, 0 when equal. Every
// character but digits and "." is dropped first; the four dot-separated
// numbers are compared as numbers, a missing or unreadable part counting 0.
int compareVersions(const QString& web, const QString& current);

// "1024 bytes", "1.5 KB", "1024 KB", "1.5 MB", "2.25 GB": at most two
// decimals, trailing zeros dropped, "." as the decimal separator.
QString sizeText(std::int64_t bytes);

// The gauge, 0 to 100, of `done` bytes of `size` (size > 0); 64-bit arithmetic.
int progressPercent(std::int64_t done, std::int64_t size);
// "Download: " + done + " bytes of " + sizeText(size).
QString progressText(std::int64_t done, std::int64_t size);

// "1.2.3.4" from the four numbers of a version.
QString versionText(int major, int minor, int release, int build);

} // namespace ha
