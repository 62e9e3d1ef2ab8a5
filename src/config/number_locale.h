#pragma once

// Numbers are written and read with "." as the decimal separator for the whole
// run, whatever the user's locale: settings, program files, the sensor list,
// the database and the web interface all exchange numbers as text.

namespace ha {

// Call once, right after the application object exists (it sets the C
// library's locale from the environment): the C library's numeric locale
// becomes "C", and Qt's default locale formats and parses numbers with ".".
// Dates keep the user's format (date_time_text.h reads the system locale).
void applyNumberLocale();

} // namespace ha
