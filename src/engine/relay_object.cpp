/*
 * Holds one relay object's display state; look() maps its type, status, panel mode and timer text
 * to the picture and colors to draw.
 */
#include "engine/relay_object.h"

namespace ha {

RelayObject::RelayObject(int number)
    : tag_(number), name_(QStringLiteral("Relay") + QString::number(number)),
      ftNaziv_(QStringLiteral("[naziv relea]"))
{
}

void RelayObject::SetftNaziv(const QString& value)
{
    // An empty value keeps the current name.
    if (!value.isEmpty())
        ftNaziv_ = value;
}

void RelayObject::SetStatus(bool value)
{
    status_ = value;
    // Setting any status makes the panel Live, whatever mode it had.
    panelMode_ = RelayPanelMode::Live;
}

RelayLook RelayObject::look() const
{
    RelayLook l;
    // Thermostats count as timer-like too, so only rtSwitch gets the Close/Open pictures.
    const bool timerLike = tip_ != TtipRelea::rtSwitch;
    l.picture = timerLike ? (status_ ? RelayPicture::OfTimer : RelayPicture::OnTimer)
                          : (status_ ? RelayPicture::Close : RelayPicture::Open);
    switch (panelMode_) {
    case RelayPanelMode::Created: l.panelColor = colors::navy; break;
    case RelayPanelMode::NoBoard: l.panelColor = colors::lightGrey; break;
    case RelayPanelMode::Stopped:
        l.panelColor = colors::grey;
        l.fontColor = colors::black;
        break;
    case RelayPanelMode::Live: l.panelColor = status_ ? colors::green : colors::relayBlue; break;
    }
    // E.g. a thermostat that is off and shows "Sensor N/A" gets a yellow timer label.
    if (tip_ == TtipRelea::rtThermostat && !status_
        && (tajmerTekst_ == QLatin1String("NOK status") || tajmerTekst_ == QLatin1String("Sensor N/A")))
        l.timerLabelColor = colors::yellow;
    return l;
}

bool RelayObject::sameLookAs(const RelayObject& o) const
{
    return status_ == o.status_ && tip_ == o.tip_ && panelMode_ == o.panelMode_
        && tajmerTekst_ == o.tajmerTekst_ && ftNaziv_ == o.ftNaziv_ && ftID == o.ftID;
}

QString relayListText(const RelayObject& relay)
{
    // The same "Relay<n> (<name>)" form that ProgramSession compares with condition names.
    return relay.name() + QStringLiteral(" (") + relay.ftNaziv() + QLatin1Char(')');
}

} // namespace ha
