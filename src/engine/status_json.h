#pragma once

// The JSON texts the cycle hands to the web server: the status snapshot and
// the relay answer. Built with the JSON library, so any name is escaped;
// ordinary names give the exact bytes the web page expects.

#include <QString>

#include <array>
#include <vector>

namespace ha {

struct RelayEntry {
    QString name;
    bool on = false;
    bool hasDescription = false;
};

using SensorEntry = std::array<QString, 3>; // caption, sub-item 1, sub-item 2

// With `sensors` null the sensor list is hidden: {"relay":[...]}.
// With no relays the relay list is ["Relay0",0,0].
QString buildStatusSnapshot(const std::vector<RelayEntry>& relays, bool relayCountZero,
                            const std::vector<SensorEntry>* sensors);

// {"relayid":"NAME","statusnum":"D","statusstring":"TEXT"}
QString buildRelayAnswer(const QString& relayName, bool statusOn, const QString& statusString);

inline const QString kRelayBoardNA =
    QStringLiteral("<span class=sid style=color:red;><strong>Relay Board N/A</strong></span>");

} // namespace ha
