#pragma once

#include <QString>
#include <QStringList>

namespace ha {

// The "Host mail:" text as a list of recipients: split at every "," and line
// break, except inside double quotes ("Doe, John" <john@example.org> is one);
// empty parts are dropped, blanks stay part of their address.
QStringList splitRecipients(const QString& text);

// The mailbox of one recipient or sender text, for the SMTP envelope: the part
// inside "<...>" when there is one, else the whole text, without outer blanks.
// Empty when the text cannot be an address (control characters, blanks or
// angle brackets inside).
QString envelopeAddress(const QString& text);

} // namespace ha
