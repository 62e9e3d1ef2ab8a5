#pragma once

// Fixed texts for the adapter's result codes, as the status window, the error
// panel and the log show them. A code without a text gives no value.

#include <QString>

#include <cstdint>
#include <optional>

namespace ha {

std::optional<QString> startSessionMessage(std::int32_t handle);
std::optional<QString> setupMessage(std::int16_t result);
std::optional<QString> closeMessage(std::int16_t result);
std::optional<QString> accessMessage(std::int16_t result);
// 0 gives "CRC check is OK!".
std::optional<QString> crcMessage(std::int16_t result);
std::optional<QString> validSessionMessage(std::int16_t result);
QString communicationSpeedText(std::int16_t levelResult);
// From the DS18B20 configuration byte (scratchpad byte 4).
QString resolutionText(std::uint8_t configuration);

inline const QString kCrcOkText = QStringLiteral("CRC check is OK!");
inline const QString kSessionAlreadyInvalidText = QStringLiteral("1-wire session handle is already invalid");
inline const QString kNineBitsText = QStringLiteral("9 bits resolution");
inline const QString kCalculatedModeText = QStringLiteral("Calculated mode");
// Failures that have no fixed text of the adapter; shown so that the status
// window never keeps an earlier "CRC check is OK!" after a failed read.
inline const QString kCrcMismatchText = QStringLiteral("CRC check failed, scratchpad data are corrupt");
inline const QString kConversionNotFinishedText = QStringLiteral("Temperature conversion not finished");
QString unknownResultText(const char* call, std::int32_t code);

// The status bar's adapter text (`FAdapter`); none for an unknown adapter type.
std::optional<QString> adapterStatusText(std::int16_t portType, std::int16_t portNum);
// The error panel's adapter line without its leading "-"; empty for an unknown type.
QString adapterPanelText(std::int16_t portType, std::int16_t portNum);

} // namespace ha
