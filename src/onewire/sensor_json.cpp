#include "onewire/sensor_json.h"

#include <nlohmann/json.hpp>

namespace ha {

QString degreeSignsToEntity(const QString& text)
{
    QString result = text;
    result.replace(QChar(0x00B0), QStringLiteral("&deg"));
    return result;
}

QString buildSensorJson(const std::vector<SensorSnapshotEntry>& rows)
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& row : rows)
        list.push_back({row.id.toStdString(), row.name.toStdString(), row.valueText.toStdString()});
    nlohmann::ordered_json document;
    document["sensor"] = std::move(list);
    const auto text = document.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    return degreeSignsToEntity(QString::fromStdString(text));
}

} // namespace ha
