#include "config/number_locale.h"

#include <QLocale>

#include <clocale>

namespace ha {

void applyNumberLocale()
{
    std::setlocale(LC_NUMERIC, "C");
    QLocale numbers = QLocale::c();
    numbers.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    QLocale::setDefault(numbers);
}

} // namespace ha
