#include "config/ini_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace ha {

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F; the five unassigned
// bytes map to the same code point, as Windows itself does.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString decodeWindows1252(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        text.append(QChar(b >= 0x80 && b <= 0x9F ? kCp1252High[b - 0x80] : char16_t(b)));
    }
    return text;
}

QString decodeText(QByteArray bytes, IniEncoding& encoding)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError()) {
        encoding = IniEncoding::Utf8;
        return text;
    }
    encoding = IniEncoding::Windows1252;
    return decodeWindows1252(bytes);
}

bool hasControlCharacter(const QString& s)
{
    for (QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    return false;
}

bool hasOuterBlanks(const QString& s)
{
    return !s.isEmpty() && (s.front().isSpace() || s.back().isSpace());
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

IniFile::IniFile(QString path) : path_(std::move(path)) {}

QString IniFile::checkSectionName(const QString& section)
{
    if (section.isEmpty())
        return QStringLiteral("A section name must not be empty.");
    if (section.contains(u'[') || section.contains(u']') || hasControlCharacter(section))
        return QStringLiteral("Section name \"%1\" contains \"[\", \"]\" or a control character.").arg(section);
    if (hasOuterBlanks(section))
        return QStringLiteral("Section name \"%1\" begins or ends with a blank.").arg(section);
    return {};
}

QString IniFile::checkKeyName(const QString& key)
{
    if (key.isEmpty())
        return QStringLiteral("A key name must not be empty.");
    if (key.contains(u'=') || key.contains(u';') || hasControlCharacter(key))
        return QStringLiteral("Key name \"%1\" contains \"=\", \";\" or a control character.").arg(key);
    if (key.startsWith(u'['))
        return QStringLiteral("Key name \"%1\" begins with \"[\".").arg(key);
    if (hasOuterBlanks(key))
        return QStringLiteral("Key name \"%1\" begins or ends with a blank.").arg(key);
    return {};
}

QString IniFile::checkValue(const QString& value)
{
    if (value.contains(u'\r') || value.contains(u'\n') || value.contains(QChar(0)))
        return QStringLiteral("A value must be a single line without NUL characters.");
    return {};
}

IniStatus IniFile::checkWrite(const QString& section, const QString& key, const QString& value) const
{
    for (const QString& why : {checkSectionName(section), checkKeyName(key), checkValue(value)})
        if (!why.isEmpty())
            return IniStatus::failure(why);
    return IniStatus::success();
}

void IniFile::clear()
{
    preamble_.clear();
    sections_.clear();
    report_ = {};
}

void IniFile::parse(const QByteArray& bytes)
{
    clear();
    report_.containsNul = bytes.contains('\0');
    report_.endsWithLineBreak = bytes.isEmpty() || bytes.endsWith('\n');
    const QString text = decodeText(bytes, report_.encoding);

    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast(); // the break after the last line starts no new line
    report_.lineCount = static_cast<int>(lines.size());

    auto noteProblem = [this](int lineNumber) {
        if (report_.firstProblemLine == 0)
            report_.firstProblemLine = lineNumber;
    };

    Section* current = nullptr;
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue; // blank lines are layout; save() puts one after each section

        if (trimmed.startsWith(u'[')) {
            const qsizetype close = trimmed.indexOf(u']');
            if (close > 0) {
                const QString name = trimmed.mid(1, close - 1).trimmed();
                current = findSection(name);
                if (!current) {
                    sections_.append(Section{name, {}});
                    current = &sections_.back();
                }
                continue;
            }
        }

        const bool isComment = trimmed.startsWith(u';');
        const qsizetype eq = line.indexOf(u'=');
        const bool isKeyLine = !isComment && eq > 0 && !line.left(eq).trimmed().isEmpty();
        if (!isComment && !isKeyLine) {
            ++report_.malformedLines;
            noteProblem(i + 1);
        }
        if (!current) {
            if (isKeyLine) {
                ++report_.keyLinesOutsideSections;
                noteProblem(i + 1);
            }
            preamble_.append(line);
            continue;
        }
        if (isKeyLine)
            current->lines.append(Line{line.left(eq).trimmed(), line.mid(eq + 1), false});
        else
            current->lines.append(Line{{}, line, true});
    }
}

QByteArray IniFile::toBytes() const
{
    QString text;
    for (const QString& raw : preamble_)
        text += raw + QStringLiteral("\r\n");
    if (!preamble_.isEmpty())
        text += QStringLiteral("\r\n");
    for (const Section& s : sections_) {
        text += u'[' + s.name + QStringLiteral("]\r\n");
        for (const Line& l : s.lines)
            text += (l.isRaw ? l.value : l.key + u'=' + l.value) + QStringLiteral("\r\n");
        text += QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

IniStatus IniFile::load()
{
    clear();
    if (path_.isEmpty())
        return IniStatus::failure(QStringLiteral("No file name is given."));
    QFile file(path_);
    if (!file.exists())
        return IniStatus::success();
    if (!file.open(QIODevice::ReadOnly))
        return IniStatus::failure(QStringLiteral("Cannot read %1: %2").arg(path_, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return IniStatus::failure(QStringLiteral("Cannot read %1: %2").arg(path_, file.errorString()));
    parse(bytes);
    return IniStatus::success();
}

IniStatus IniFile::save() const
{
    if (path_.isEmpty())
        return IniStatus::failure(QStringLiteral("No file name is given."));
    QSaveFile file(path_);
    file.setDirectWriteFallback(false); // never write the target in place
    const QByteArray bytes = toBytes();
    // Unbuffered, so a short write (full disk) shows in the count: a buffered
    // QSaveFile can commit a cut-off file and still report success.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(bytes) != bytes.size()
        || !file.commit()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return IniStatus::failure(QStringLiteral("Cannot write %1: %2").arg(path_, why));
    }
    return IniStatus::success();
}

const IniFile::Section* IniFile::findSection(const QString& name) const
{
    for (const Section& s : sections_)
        if (sameName(s.name, name))
            return &s;
    return nullptr;
}

IniFile::Section* IniFile::findSection(const QString& name)
{
    // Non-const access detaches the shared list, so copies of this object stay as they were.
    for (Section& s : sections_)
        if (sameName(s.name, name))
            return &s;
    return nullptr;
}

const IniFile::Line* IniFile::findKey(const Section& section, const QString& key) const
{
    for (const Line& l : section.lines)
        if (!l.isRaw && sameName(l.key, key))
            return &l;
    return nullptr;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const Section* s = findSection(section);
    const Line* l = s ? findKey(*s, key) : nullptr;
    return l ? l->value : defaultValue;
}

int IniFile::readInteger(const QString& section, const QString& key, int defaultValue) const
{
    const QString text = readString(section, key);
    bool ok = false;
    int value = 0;
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = text.mid(2).toInt(&ok, 16);
    else
        value = text.toInt(&ok, 10);
    return ok ? value : defaultValue;
}

bool IniFile::readBool(const QString& section, const QString& key, bool defaultValue) const
{
    // Any whole number other than 0 is true, as the Windows readers take it.
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

IniStatus IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    if (IniStatus st = checkWrite(section, key, value); !st)
        return st;
    Section* s = findSection(section);
    if (!s) {
        sections_.append(Section{section, {}});
        s = &sections_.back();
    }
    for (Line& l : s->lines) {
        if (!l.isRaw && sameName(l.key, key)) {
            l.value = value;
            return IniStatus::success();
        }
    }
    s->lines.append(Line{key, value, false});
    return IniStatus::success();
}

IniStatus IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    return writeString(section, key, QString::number(value));
}

IniStatus IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

template <typename Write>
IniStatus IniFile::writeThrough(Write write)
{
    const QStringList preamble = preamble_;
    const QList<Section> sections = sections_;
    IniStatus st = write();
    if (st)
        st = save();
    if (!st) {
        preamble_ = preamble;
        sections_ = sections;
    }
    return st;
}

IniStatus IniFile::writeStringThrough(const QString& section, const QString& key, const QString& value)
{
    return writeThrough([&] { return writeString(section, key, value); });
}

IniStatus IniFile::writeIntegerThrough(const QString& section, const QString& key, int value)
{
    return writeThrough([&] { return writeInteger(section, key, value); });
}

IniStatus IniFile::writeBoolThrough(const QString& section, const QString& key, bool value)
{
    return writeThrough([&] { return writeBool(section, key, value); });
}

QStringList IniFile::readSections() const
{
    QStringList names;
    for (const Section& s : sections_)
        names.append(s.name);
    return names;
}

QStringList IniFile::readSection(const QString& section) const
{
    QStringList keys;
    if (const Section* s = findSection(section))
        for (const Line& l : s->lines)
            if (!l.isRaw)
                keys.append(l.key);
    return keys;
}

IniKeyValues IniFile::readSectionValues(const QString& section) const
{
    IniKeyValues values;
    if (const Section* s = findSection(section))
        for (const Line& l : s->lines)
            if (!l.isRaw)
                values.append({l.key, l.value});
    return values;
}

bool IniFile::sectionExists(const QString& section) const
{
    return findSection(section) != nullptr;
}

bool IniFile::valueExists(const QString& section, const QString& key) const
{
    const Section* s = findSection(section);
    return s && findKey(*s, key);
}

IniStatus IniFile::writeSection(const QString& section, const IniKeyValues& values)
{
    if (QString why = checkSectionName(section); !why.isEmpty())
        return IniStatus::failure(why);
    QList<Line> lines;
    lines.reserve(values.size());
    for (const auto& [key, value] : values) {
        for (const QString& why : {checkKeyName(key), checkValue(value)})
            if (!why.isEmpty())
                return IniStatus::failure(why);
        lines.append(Line{key, value, false});
    }
    if (Section* s = findSection(section))
        s->lines = std::move(lines);
    else
        sections_.append(Section{section, std::move(lines)});
    return IniStatus::success();
}

void IniFile::eraseSection(const QString& section)
{
    sections_.removeIf([&](const Section& s) { return sameName(s.name, section); });
}

void IniFile::deleteKey(const QString& section, const QString& key)
{
    if (Section* s = findSection(section))
        s->lines.removeIf([&](const Line& l) { return !l.isRaw && sameName(l.key, key); });
}

} // namespace ha
