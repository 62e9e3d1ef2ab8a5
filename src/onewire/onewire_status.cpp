#include "onewire/onewire_status.h"

#include <QLocale>

namespace ha {

OneWireStatusLabels buildOneWireStatus(const TSensorThread* thread, const QString& adapterText,
                                       const QString& adapterNote)
{
    return buildOneWireStatus(thread ? std::optional(thread->status()) : std::nullopt, adapterText, adapterNote);
}

OneWireStatusLabels buildOneWireStatus(const std::optional<SensorThreadStatus>& status, const QString& adapterText,
                                       const QString& adapterNote)
{
    OneWireStatusLabels labels;
    labels.note = adapterNote;
    labels.speed = QStringLiteral("Communication speed: ");
    labels.adapter = QStringLiteral("Adapter: ");
    labels.reading = QStringLiteral("Reading: ");
    labels.crc = QStringLiteral("CRC check: ");
    labels.time = QStringLiteral("Total read time: ");
    labels.resolution = QStringLiteral("Resolution: ");
    if (!status) {
        labels.light = OneWireStatusLabels::Light::Face;
        labels.status = QStringLiteral("1 wire network deactivated");
        return labels;
    }
    const auto& s = *status;
    labels.light = s.ActiveNetwork ? OneWireStatusLabels::Light::Green : OneWireStatusLabels::Light::Red;
    labels.status = s.ActiveNetwork ? QStringLiteral("1 wire network active") : QStringLiteral("1 wire network NOT active");
    labels.speed += s.Communicationspeed;
    labels.adapter += adapterText;
    labels.reading += s.ROMid + QStringLiteral(", ")
        + QString::number(s.OcitajTemperaturu, 'g', QLocale::FloatingPointShortest) + degreesText(s.Degrees)
        + QStringLiteral(", ") + s.SensorDescription;
    labels.crc += s.ROMid + QStringLiteral(" - ") + s.CRC;
    labels.time += s.ROMid + QStringLiteral(" - ") + QString::number(s.DelayReal) + QStringLiteral(" msec.");
    labels.resolution += s.Resolution;
    return labels;
}

} // namespace ha
