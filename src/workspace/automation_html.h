#pragma once

// The generated web page: index.html from the template index.tpl, with the
// project title, a navigation link per tab that has a picture, the sensor
// list, the relay list and an image map of the first tab's picture; each tab
// picture is drawn again with its relays and sensors on it and saved as a
// JPEG beside its image map.
//
// Texts of the user (title, captions, names, descriptions, readings) are
// HTML-escaped before they go into the page; ordinary texts come out as they
// are. The page is UTF-8 with a byte-order mark and CRLF line ends.

#include "workspace/workspace_scene.h"

#include <QString>

namespace ha {

struct PageFolders {
    QString templates; // web/tpl, with index.tpl
    QString output;    // web, where index.html goes
    QString tmp() const { return output + QStringLiteral("/tmp"); }
};

struct PageResult {
    bool generated = false; // index.html was written
    QString error;          // why not, when something failed
    QStringList files;      // everything written, for the log and the tests
};

class TAutomationHtml {
public:
    QString FTitle;
    QString FNavigation;
    QString FSensorsHeader;
    QString FSensorsTemperatures;
    QString FRelaysHeader;
    QString FRelays;
    QString FMap;

    // Builds index.html in the output folder from the template folder's index.tpl.
    PageResult CreateHtmlPage(const WorkspaceScene& scene, const PageFolders& folders);
    // The image map of tab `tabIndex` (its number n is tabIndex + 1); also
    // saves tmp/image<n>.jpg and tmp/image<n>.txt in the output folder.
    QString CreateImageMapandShapes(const WorkspaceScene& scene, int tabIndex, const QString& outputFolder,
                                    PageResult& result);
};

// CreateNewHtmlPage's work once the server is known to run: empties web/tmp,
// then generates the page when both the template and the output folder exist
// (otherwise nothing, and no error).
PageResult CreateNewHtmlPage(const WorkspaceScene& scene, const PageFolders& folders);

// The pieces of the page, for the tests and the callers that quote them.
namespace html {
QString escape(const QString& text);      // <, >, & and " as entities
QString sensorsHeader();                  // the fixed block over the sensor readings
QString relayKindText(const SceneRelay& relay); // "Pulse", "Timer", the timer text or nothing
QString relayEntry(const SceneRelay& relay);
QString versionText(const QString& version); // "v" + major.minor.release.build
// The menu's answer when the server does not run.
inline const QString kServerNotActive = QStringLiteral("Web server is not activated");
} // namespace html

} // namespace ha
