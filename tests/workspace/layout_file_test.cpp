// The layout file: what a save writes, what a new window reads back, and
// what closing a tab leaves of the objects stored on it.
#include "support/file_bytes.h"
#include "workspace/layout_file.h"
#include "workspace/layout_scene.h"
#include "workspace/picture_files.h"
#include "workspace/tab_naming.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ha;

namespace {

class LayoutFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a usable temporary folder every path built below would be meaningless, so the
        // test stops here instead of writing anywhere else.
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath(QStringLiteral("clayoututf8.kmp"));
        images_ = dir_.filePath(QStringLiteral("Images"));
        // The Images folder is made up front because every snapshot names it as imagesFolder, and
        // picture paths such as Images/Image3.bmp are built inside it.
        QDir().mkpath(images_);
    }

    // Three tabs; a relay and a sensor on the second and third, one relay in the relay area.
    LayoutSnapshot threeTabs() const
    {
        LayoutSnapshot s;
        // The second caption carries a stale number on purpose: it is stored as "Image 2",
        // following the tab's place. The third caption is one the user chose and is kept as typed.
        s.tabCaptions = {QStringLiteral("Image 1"), QStringLiteral("Image 7"), QStringLiteral("Kotlarnica °")};
        s.imagesFolder = images_;
        // The position {40, 30} comes back as Left 40 and Top 30. The reading 21.5°C is not what
        // the file keeps for this sensor.
        s.sensors.push_back({QStringLiteral("28FF000000000A01"), QStringLiteral("ScrollBox1"), true, {40, 30},
                             QStringLiteral("Dnevna soba"), QStringLiteral("21.5°C"), 1});
        s.sensors.push_back({QStringLiteral("28FF000000000B02"), QStringLiteral("ScrollBox2"), true, {400, 10},
                             QStringLiteral("Bojler"), QStringLiteral("55.0°C"), 2});
        // Relay 1 sits in SB, the relay area, and relays 2 and 3 sit on the second and third tabs'
        // boxes. The thermostat and timer types are written as Type 1 and Type 2.
        s.relays.push_back({1, {QStringLiteral("SB"), true, {2, 2}, QStringLiteral("Pumpa")}, TtipRelea::rtSwitch});
        s.relays.push_back({2, {QStringLiteral("ScrollBox1"), true, {120, 80}, QStringLiteral("Grejač")},
                            TtipRelea::rtThermostat});
        s.relays.push_back({3, {QStringLiteral("ScrollBox2"), true, {10, 300}, QStringLiteral("Svetlo")},
                            TtipRelea::rtTimer});
        return s;
    }

    QTemporaryDir dir_;
    QString path_;
    QString images_;
};

} // namespace

TEST_F(LayoutFile, SaveWritesEverySectionAndKey)
{
    WorkspaceLayout layout(path_);
    ASSERT_TRUE(layout.write(threeTabs()));

    // The file is read back with a plain IniFile, apart from WorkspaceLayout's own loader, so the
    // check sees exactly what is on disk.
    IniFile ini(path_);
    ASSERT_TRUE(ini.load());
    EXPECT_EQ(ini.readString("PG", "Tabs"), "3");
    // Page sections are numbered from zero, while their Tag and picture number count from one.
    // Index 1 gives Page1 with Tag 2, and the stale "Image 7" caption is written as "Image 2".
    EXPECT_EQ(ini.readSectionValues("Page1"),
              (IniKeyValues{{"Tabnaslov", "Image 2"}, {"Tabindex", "1"}, {"Tag", "2"}, {"Naziv", "Page1"}}));
    EXPECT_EQ(ini.readString("Page2", "Tabnaslov"), "Kotlarnica °");
    // Each tab's scroll box names its page as Parent, so ScrollBox2 belongs to Page2 and takes Tag
    // 3.
    EXPECT_EQ(ini.readSectionValues("ScrollBox2"),
              (IniKeyValues{{"Parent", "Page2"}, {"Name", "ScrollBox2"}, {"Tag", "3"}}));
    EXPECT_EQ(ini.readString("SB", "Name"), "SB");
    // The picture section gives the images folder plus Image3.bmp for the third tab, whether or
    // not a picture was ever saved.
    EXPECT_EQ(ini.readSectionValues("Image3"),
              (IniKeyValues{{"Parent", "ScrollBox2"}, {"Name", "Image3"}, {"File", images_ + "/Image3.bmp"}}));
    // Sensor sections are named ID plus the sensor id. Temp is written as 0.0°C, not the 21.5°C
    // reading held in the snapshot.
    EXPECT_EQ(ini.readSectionValues("ID28FF000000000A01"),
              (IniKeyValues{{"Parent", "ScrollBox1"},
                            {"Visible", "1"},
                            {"Top", "30"},
                            {"Left", "40"},
                            {"Name", "ID28FF000000000A01"},
                            {"Temp", "0.0°C"},
                            {"ID", "28FF000000000A01"},
                            {"Naziv", "Dnevna soba"},
                            {"Tag", "1"}}));
    // Ukupno counts the sensors written, two here.
    EXPECT_EQ(ini.readString("SenzoriKomponente", "Ukupno"), "2");
    // Unlike sensor sections, relay sections carry no Tag, and a thermostat is written as Type 1.
    EXPECT_EQ(ini.readSectionValues("Relay2"), (IniKeyValues{{"Parent", "ScrollBox1"},
                                                             {"Visible", "1"},
                                                             {"Top", "80"},
                                                             {"Left", "120"},
                                                             {"Name", "Relay2"},
                                                             {"Naziv", "Grejač"},
                                                             {"Type", "1"}}));
    EXPECT_EQ(ini.readString("Relay3", "Type"), "2");
    // UTF-8 on disk.
    EXPECT_TRUE(ha::testing::readBytes(path_).contains("Naziv=Grejač"));
}

TEST_F(LayoutFile, ANewWindowReadsBackTheSamePlacement)
{
    {
        // The inner scope ends the writing object before a fresh one loads, the way a new window
        // would start.
        WorkspaceLayout layout(path_);
        ASSERT_TRUE(layout.write(threeTabs()));
    }
    WorkspaceLayout layout(path_);
    ASSERT_TRUE(layout.load());
    ASSERT_EQ(layout.tabCount(), 3);
    EXPECT_EQ(layout.tabCaption(0, "x"), "Image 1");
    // The caption read back is the renumbered one that was written, not the "Image 7" in the
    // snapshot.
    EXPECT_EQ(layout.tabCaption(1, "x"), "Image 2");
    EXPECT_EQ(layout.tabCaption(2, "x"), "Kotlarnica °");
    EXPECT_EQ(layout.pictureFile(1), images_ + "/Image2.bmp");

    // The parent check asks the loaded layout itself whether a box exists, so restoring depends
    // only on what the file holds.
    const ParentExists exists = [&layout](const QString& n) { return layoutParentExists(layout, n); };
    const RelayPlacement present{QStringLiteral("SB"), true, {0, 0}, QStringLiteral("Relay2")};
    // Relay 2 has a section, so its stored parent, position and name replace those of the present
    // placement.
    const RelayPlacement r2 = layout.restoreRelay(2, present, exists);
    EXPECT_EQ(r2.parent, "ScrollBox1");
    EXPECT_EQ(r2.pos, QPoint(120, 80));
    EXPECT_EQ(r2.naziv, "Grejač");
    EXPECT_TRUE(r2.visible);
    // A relay the file does not know keeps what it has, in the relay area.
    const RelayPlacement r9 = layout.restoreRelay(9, present, exists);
    EXPECT_EQ(r9.parent, "SB");
    EXPECT_EQ(r9.naziv, "Relay2");

    // Sensors are looked up by the bare id, without the ID prefix, and the caption comes back as
    // the stored 0.0°C.
    const auto s = layout.restoreSensor("28FF000000000B02", exists);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->parent, "ScrollBox2");
    EXPECT_EQ(s->pos, QPoint(400, 10));
    EXPECT_EQ(s->naziv, "Bojler");
    EXPECT_EQ(s->caption, "0.0°C");
    EXPECT_EQ(s->tag, 2);
    // An id with no section gives an empty result, not a default placement.
    EXPECT_FALSE(layout.restoreSensor("28FF00000000FFFF", exists));
    EXPECT_EQ(layout.storedSensorIds(), (QStringList{"28FF000000000A01", "28FF000000000B02"}));
    EXPECT_EQ(layout.storedRelayNumbers(), (std::vector<int>{1, 2, 3}));
}

TEST_F(LayoutFile, RestoreRulesForMissingParentsAndKeys)
{
    // The file is written by hand, with CRLF line ends, to hold states a save would not produce.
    // It has a zero tab count, a relay whose parent is gone, a relay with missing keys, and
    // sensors whose ID key or tab does not match.
    ha::testing::writeBytes(path_, "[PG]\r\nTabs=0\r\n"
                               "[Relay4]\r\nParent=ScrollBox5\r\nTop=10\r\nLeft=10\r\nNaziv=Gone\r\n"
                               "[Relay5]\r\nParent=ScrollBox0\r\nNaziv=\r\n"
                               "[ID28AA]\r\nParent=ScrollBox0\r\nID=28AA\r\n"
                               "[ID28BB]\r\nParent=ScrollBox0\r\nID=28BC\r\n"
                               "[ID28CC]\r\nParent=ScrollBox3\r\nID=28CC\r\nVisible=0\r\n");
    WorkspaceLayout layout(path_);
    ASSERT_TRUE(layout.load());
    // With Tabs=0 read as one tab, only ScrollBox0 exists, so ScrollBox3 and ScrollBox5 count as
    // gone.
    EXPECT_EQ(layout.tabCount(), 1) << "0 counts as one tab";
    const ParentExists exists = [&layout](const QString& n) { return layoutParentExists(layout, n); };
    const RelayPlacement present{QStringLiteral("SB"), false, {7, 8}, QStringLiteral("Old")};

    // Relay4's parent ScrollBox5 does not exist. The relay goes back to the relay area at (0, 0)
    // and is shown, ignoring both its stored Top/Left and the present hidden state.
    const RelayPlacement gone = layout.restoreRelay(4, present, exists);
    EXPECT_EQ(gone.parent, "SB");
    EXPECT_EQ(gone.pos, QPoint(0, 0));
    EXPECT_TRUE(gone.visible);

    // Relay5's parent exists, so the stored parent is taken, and each absent or empty key falls
    // back to the present placement.
    const RelayPlacement kept = layout.restoreRelay(5, present, exists);
    EXPECT_EQ(kept.parent, "ScrollBox0");
    EXPECT_EQ(kept.pos, QPoint(7, 8)) << "missing keys keep the present values";
    EXPECT_FALSE(kept.visible);
    EXPECT_EQ(kept.naziv, "Old") << "an empty name keeps the present one";

    // A sensor section with only Parent and ID gets defaults: position (0, 0), shown, caption
    // 0.0°C.
    const auto plain = layout.restoreSensor("28AA", exists);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->pos, QPoint(0, 0));
    EXPECT_EQ(plain->caption, "0.0°C");
    EXPECT_TRUE(plain->visible);
    EXPECT_FALSE(layout.restoreSensor("28BB", exists)) << "the section names another sensor";
    EXPECT_FALSE(layout.restoreSensor("28CC", exists)) << "its tab is not there";
}

TEST_F(LayoutFile, ClosingATabDropsItsSensorsSoRenumberingCannotBringThemBack)
{
    {
        WorkspaceLayout layout(path_);
        ASSERT_TRUE(layout.write(threeTabs()));
    }
    WorkspaceLayout layout(path_);
    ASSERT_TRUE(layout.load());
    // The second tab closes; the third becomes the second.
    layout.forgetTabs(3, 1);
    layout.renameParents({{QStringLiteral("ScrollBox2"), QStringLiteral("ScrollBox1")}});
    LayoutSnapshot after;
    after.tabCaptions = {QStringLiteral("Image 1"), QStringLiteral("Kotlarnica °")};
    after.imagesFolder = images_;
    ASSERT_TRUE(layout.write(after)); // this run knows none of the objects

    WorkspaceLayout next(path_);
    ASSERT_TRUE(next.load());
    EXPECT_EQ(next.tabCount(), 2);
    // The write with two captions removes the old third tab's page and picture sections, Page2 and
    // Image3.
    EXPECT_FALSE(next.ini().sectionExists("Page2"));
    EXPECT_FALSE(next.ini().sectionExists("Image3"));
    const ParentExists exists = [&next](const QString& n) { return layoutParentExists(next, n); };
    EXPECT_FALSE(next.restoreSensor("28FF000000000A01", exists)) << "the closed tab's sensor must not reappear";
    const auto moved = next.restoreSensor("28FF000000000B02", exists);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->parent, "ScrollBox1") << "the third tab's sensor follows its tab";
    const RelayPlacement present{QStringLiteral("SB"), true, {}, {}};
    EXPECT_EQ(next.restoreRelay(2, present, exists).parent, "SB") << "the closed tab's relay is in the relay area";
    EXPECT_EQ(next.restoreRelay(3, present, exists).parent, "ScrollBox1");
}

TEST_F(LayoutFile, SectionsOfObjectsAbsentThisRunAreKept)
{
    // The hand-written file holds a sensor and a relay that the snapshot below never mentions.
    ha::testing::writeBytes(path_, "[ID28DD]\r\nParent=ScrollBox0\r\nID=28DD\r\nNaziv=Garage\r\n"
                               "[Relay40]\r\nParent=ScrollBox0\r\nLeft=5\r\n");
    WorkspaceLayout layout(path_);
    ASSERT_TRUE(layout.load());
    LayoutSnapshot s;
    s.tabCaptions = {QStringLiteral("Image 1")};
    s.imagesFolder = images_;
    s.relays.push_back({1, {QStringLiteral("SB"), true, {2, 2}, QStringLiteral("Relay1")}, TtipRelea::rtSwitch});
    // Writing merges into the loaded file instead of replacing it, so the absent objects' sections
    // stay unchanged while relay 1's section is added.
    ASSERT_TRUE(layout.write(s));
    IniFile ini(path_);
    ASSERT_TRUE(ini.load());
    EXPECT_EQ(ini.readString("ID28DD", "Naziv"), "Garage");
    EXPECT_EQ(ini.readString("Relay40", "Left"), "5");
    EXPECT_EQ(ini.readString("Relay1", "Parent"), "SB");
}

TEST_F(LayoutFile, AFailedSaveLeavesThePreviousFileWhole)
{
    WorkspaceLayout layout(path_);
    ASSERT_TRUE(layout.write(threeTabs()));
    const QByteArray before = ha::testing::readBytes(path_);
    // The folder goes away under the program: the save fails and says so.
    WorkspaceLayout elsewhere(dir_.filePath(QStringLiteral("missing/clayoututf8.kmp")));
    const IniStatus failed = elsewhere.write(threeTabs());
    // IniStatus reads as false on failure and carries error text.
    EXPECT_FALSE(failed);
    EXPECT_FALSE(failed.error.isEmpty());
    // The failed write aimed at another path, and the earlier file is compared byte for byte to
    // show it was left alone.
    EXPECT_EQ(ha::testing::readBytes(path_), before);
    // A name that the file cannot hold as typed is stored with a blank, not refused.
    LayoutSnapshot odd = threeTabs();
    // A newline cannot stay inside a one-line value. The read below shows it becomes a blank, and
    // the other relays are still written normally.
    odd.relays[0].place.naziv = QStringLiteral("Two\nlines");
    ASSERT_TRUE(layout.write(odd));
    IniFile ini(path_);
    ASSERT_TRUE(ini.load());
    EXPECT_EQ(ini.readString("Relay1", "Naziv"), "Two lines");
    EXPECT_EQ(ini.readString("Relay3", "Naziv"), "Svetlo");
}

TEST_F(LayoutFile, PicturesAreKeptAsBitmapsAndMetafilesAreRefused)
{
    // The colour is fully opaque but the format has an alpha channel, so the load step below has
    // an alpha channel to drop.
    QImage picture(40, 30, QImage::Format_ARGB32);
    picture.fill(QColor(10, 200, 30, 255));
    const QString png = dir_.filePath(QStringLiteral("house.png"));
    ASSERT_TRUE(picture.save(png));
    const LoadedPicture loaded = loadPicture(png);
    ASSERT_TRUE(loaded.error.isEmpty()) << loaded.error.toStdString();
    EXPECT_EQ(loaded.image.size(), QSize(40, 30));
    // Loading gives an image without alpha, matching the 24-bit bitmap it is saved as.
    EXPECT_FALSE(loaded.image.hasAlphaChannel());

    // pictureFileFor gives the bitmap path for tab index 0 inside the images folder.
    const QString bmp = WorkspaceLayout::pictureFileFor(images_, 0);
    QString error;
    ASSERT_TRUE(savePictureFile(loaded.image, bmp, &error)) << error.toStdString();
    const QByteArray bytes = ha::testing::readBytes(bmp);
    ASSERT_GT(bytes.size(), 30);
    EXPECT_TRUE(bytes.startsWith("BM"));
    // In a BMP file the bits-per-pixel field lies at offset 28, and the size check above keeps
    // that index inside the data.
    EXPECT_EQ(static_cast<unsigned char>(bytes[28]), 24) << "24 bits per pixel";
    // The colour survives the round trip through the bitmap unchanged.
    EXPECT_EQ(loadPicture(bmp).image.pixelColor(5, 5), QColor(10, 200, 30));
    // An empty picture removes the file, so an old picture cannot come back.
    ASSERT_TRUE(savePictureFile(QImage(), bmp, &error));
    EXPECT_FALSE(QFileInfo::exists(bmp));

    // Both lower and upper case extensions are refused, so the extension check ignores case. The
    // bytes are written only so that the file exists.
    for (const char* name : {"plan.wmf", "plan.EMF"}) {
        ha::testing::writeBytes(dir_.filePath(name), QByteArray("\xD7\xCD\xC6\x9A", 4));
        const LoadedPicture refused = loadPicture(dir_.filePath(name));
        EXPECT_TRUE(refused.image.isNull());
        EXPECT_TRUE(refused.error.contains("metafiles")) << refused.error.toStdString();
    }
    // plan.tiff is never written, yet the error names its type, so the extension is judged before
    // the file is read.
    const LoadedPicture other = loadPicture(dir_.filePath(QStringLiteral("plan.tiff")));
    EXPECT_TRUE(other.error.contains("unknown picture type")) << other.error.toStdString();
    // A known extension with unreadable contents gives a third, separate error.
    ha::testing::writeBytes(dir_.filePath("broken.png"), "not a picture");
    EXPECT_TRUE(loadPicture(dir_.filePath("broken.png")).error.contains("cannot be read"));
}
