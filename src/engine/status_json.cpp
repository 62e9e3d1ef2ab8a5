#include "engine/status_json.h"

#include <nlohmann/json.hpp>

namespace ha {

using ordered_json = nlohmann::ordered_json;

namespace {
std::string utf8(const QString& s)
{
    return s.toStdString();
}
} // namespace

QString buildStatusSnapshot(const std::vector<RelayEntry>& relays, bool relayCountZero,
                            const std::vector<SensorEntry>* sensors)
{
    ordered_json relayList = ordered_json::array();
    if (relayCountZero) {
        relayList.push_back(ordered_json::array({"Relay0", 0, 0}));
    } else {
        for (const auto& r : relays)
            relayList.push_back(ordered_json::array({utf8(r.name), r.on ? "1" : "0", r.hasDescription ? "YES" : "NO"}));
    }
    if (!sensors) {
        ordered_json doc = ordered_json::object();
        doc["relay"] = std::move(relayList);
        return QString::fromStdString(doc.dump());
    }
    ordered_json sensorList = ordered_json::array();
    for (const auto& s : *sensors)
        sensorList.push_back(ordered_json::array({utf8(s[0]), utf8(s[1]), utf8(s[2])}));
    // The page's parser expects one blank after "sensor": — the frame is fixed,
    // every value inside it comes escaped from the library.
    QString text = QStringLiteral("{\"relay\":") + QString::fromStdString(relayList.dump())
        + QStringLiteral(",\"sensor\": ") + QString::fromStdString(sensorList.dump()) + QLatin1Char('}');
    text.replace(QStringLiteral("°"), QStringLiteral("&deg"), Qt::CaseInsensitive);
    return text;
}

QString buildRelayAnswer(const QString& relayName, bool statusOn, const QString& statusString)
{
    ordered_json doc = ordered_json::object();
    doc["relayid"] = utf8(relayName);
    doc["statusnum"] = statusOn ? "1" : "0";
    doc["statusstring"] = utf8(statusString);
    return QString::fromStdString(doc.dump());
}

} // namespace ha
