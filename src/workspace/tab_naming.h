#pragma once

// Names, tags and captions of the workspace tabs. Tab i (from 0, the main tab
// first) is the sheet "Page"+i with tag i+1, its scroll box "ScrollBox"+i and
// its picture "Image"+(i+1). Tabs are renumbered whenever one is added or the
// layout is saved, so names always follow the tabs' present order.

#include <QString>

namespace ha {

struct TabNames {
    QString page;      // "Page" + i
    QString scrollBox; // "ScrollBox" + i
    QString image;     // "Image" + (i + 1)
    int tag = 0;       // i + 1
};

TabNames tabNames(int index);

// "Image " + (i + 1): the caption of a new tab.
QString defaultTabCaption(int index);

// A caption starting with "Image" becomes "Image " + (i + 1); one the user
// renamed to something else keeps its text.
QString renumberedCaption(const QString& caption, int index);

// The stored tab count: 0 or less counts as one tab (the main tab).
int tabCountFromStored(int stored);

// The tab index a scroll box or picture name stands for, -1 when it names none.
int tabIndexOfScrollBox(const QString& name);

// The relay area's name, a parent that is no tab.
inline const QString kRelayAreaName = QStringLiteral("SB");
// The page control's name, the section of the tab count.
inline const QString kPageControlName = QStringLiteral("PG");

} // namespace ha
