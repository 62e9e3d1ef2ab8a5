#pragma once

#include <QString>

namespace ha {

// The state behind one sensor object on a picture (TdsSenzor).
class SensorObject {
public:
    QString dsID;
    QString caption = QStringLiteral("0.00"); // the latest reading

    const QString& dsNaziv() const { return dsNaziv_; }
    void SetdsNaziv(const QString& value)
    {
        dsNaziv_ = value.isEmpty() ? QStringLiteral("[sensor name]") : value;
    }

private:
    QString dsNaziv_ = QStringLiteral("[sensor name]");
};

} // namespace ha
