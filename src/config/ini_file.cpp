#include "config/ini_file.h"

#include "config/atomic_file.h"
#include "config/ini_text_codec.h"

#include <QFile>
#include <QFileInfo>

namespace ha {

namespace {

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

QString indexKey(const QString& name)
{
    return name.toCaseFolded();
}

// The blanks Windows strips around names and values (not every Unicode
// space: a no-break space is part of the text).
bool isIniBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\v' || u == u'\f';
}

QStringView trimBlanks(QStringView s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isIniBlank(s[begin]))
        ++begin;
    while (end > begin && isIniBlank(s[end - 1]))
        --end;
    return s.sliced(begin, end - begin);
}

// A value as Windows reads it: blanks around it dropped, then one pair of
// matching quotes around the rest.
QString readableValue(QStringView raw)
{
    QStringView v = trimBlanks(raw);
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        v = v.sliced(1, v.size() - 2);
    return v.toString();
}

// A value as written: in quotes when reading would otherwise change it (blanks
// at either end, or quotes around it), which Windows reads back as written too.
QString storedValue(const QString& value)
{
    return readableValue(value) == value ? value : u'"' + value + u'"';
}

const QString kLineBreak = QStringLiteral("\r\n");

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
    index_.clear();
    pending_.clear();
    report_ = {};
}

void IniFile::parse(const QByteArray& bytes)
{
    clear();
    loadError_.clear();
    report_.containsNul = bytes.contains('\0');
    report_.endsWithLineBreak = bytes.isEmpty() || bytes.endsWith('\n') || bytes.endsWith('\r');

    const char* data = bytes.constData();
    const qsizetype size = bytes.size();
    qsizetype pos = 0;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        report_.byteOrderMark = true;
        pos = 3;
    }

    auto noteProblem = [this](int lineNumber) {
        if (report_.firstProblemLine == 0)
            report_.firstProblemLine = lineNumber;
    };

    Section* current = nullptr;
    bool readingDuplicate = false;
    int lineNumber = 0;
    while (pos < size) {
        // A line ends at CR LF, LF or CR.
        qsizetype end = pos;
        while (end < size && data[end] != '\n' && data[end] != '\r')
            ++end;
        bool windows1252 = false;
        const QString line = ini_codec::decodeLine(data + pos, end - pos, &windows1252);
        pos = end;
        if (pos < size)
            pos += (data[pos] == '\r' && pos + 1 < size && data[pos + 1] == '\n') ? 2 : 1;
        ++lineNumber;
        if (windows1252)
            ++report_.windows1252Lines;

        const QStringView trimmed = trimBlanks(line);
        if (trimmed.isEmpty())
            continue; // blank lines are layout; toBytes() puts one after each section

        if (trimmed.front() == u'[') {
            const qsizetype close = trimmed.indexOf(u']');
            if (close > 0) {
                const QString name = trimBlanks(trimmed.sliced(1, close - 1)).toString();
                const QString key = indexKey(name);
                readingDuplicate = index_.contains(key);
                if (readingDuplicate)
                    ++report_.duplicateSections;
                else
                    index_.insert(key, sections_.size());
                sections_.append(Section{name, {}});
                current = &sections_.back();
                continue;
            }
        }

        const bool isComment = trimmed.front() == u';';
        const qsizetype eq = line.indexOf(u'=');
        const QStringView key = eq > 0 ? trimBlanks(QStringView(line).first(eq)) : QStringView();
        const bool isKeyLine = !isComment && !key.isEmpty();
        if (!isComment && !isKeyLine) {
            ++report_.malformedLines;
            noteProblem(lineNumber);
        }
        if (!current) {
            if (isKeyLine) {
                ++report_.keyLinesOutsideSections;
                noteProblem(lineNumber);
            }
            preamble_.append(line);
            continue;
        }
        if (isKeyLine)
            current->lines.append(Line{key.toString(), readableValue(QStringView(line).sliced(eq + 1)), line});
        else
            current->lines.append(Line{{}, {}, line});
    }
    report_.lineCount = lineNumber;
    if (report_.windows1252Lines > 0)
        report_.encoding = IniEncoding::Windows1252;
}

QByteArray IniFile::toBytes() const
{
    QString text;
    for (const QString& raw : preamble_)
        text += raw + kLineBreak;
    if (!preamble_.isEmpty())
        text += kLineBreak;
    for (const Section& s : sections_) {
        text += u'[' + s.name + u']' + kLineBreak;
        for (const Line& l : s.lines)
            text += l.text + kLineBreak;
        text += kLineBreak;
    }
    if (writeEncoding_ == IniWriteEncoding::Windows1252WhenPossible && ini_codec::fitsWindows1252(text)) {
        QByteArray bytes = ini_codec::encodeWindows1252(text);
        if (ini_codec::readsBackAsWindows1252(bytes))
            return bytes;
    }
    // A byte order mark the file had stays.
    return (report_.byteOrderMark ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + text.toUtf8();
}

IniStatus IniFile::readFile(QByteArray* bytes, bool* exists) const
{
    if (path_.isEmpty())
        return IniStatus::failure(QStringLiteral("No file name is given."));
    QFile file(path_);
    *exists = file.exists();
    if (!*exists)
        return IniStatus::success();
    if (!file.open(QIODevice::ReadOnly))
        return IniStatus::failure(QStringLiteral("Cannot read %1: %2").arg(path_, file.errorString()));
    const auto tooLarge = [this] {
        return IniStatus::failure(QStringLiteral("Cannot read %1: the file is larger than %2 MB, which no "
                                                 "settings, device or program file comes near.")
                                      .arg(path_)
                                      .arg(kMaxFileBytes / (1024 * 1024)));
    };
    if (file.size() > kMaxFileBytes)
        return tooLarge();
    *bytes = file.read(kMaxFileBytes + 1); // the file may have grown since
    if (file.error() != QFileDevice::NoError)
        return IniStatus::failure(QStringLiteral("Cannot read %1: %2").arg(path_, file.errorString()));
    if (bytes->size() > kMaxFileBytes)
        return tooLarge();
    return IniStatus::success();
}

IniStatus IniFile::writeFile(const QByteArray& bytes) const
{
    if (path_.isEmpty())
        return IniStatus::failure(QStringLiteral("No file name is given."));
    if (const QString why = writeFileAtomically(path_, bytes); !why.isEmpty())
        return IniStatus::failure(why);
    return IniStatus::success();
}

IniStatus IniFile::load()
{
    clear();
    loadError_.clear();
    QByteArray bytes;
    bool exists = false;
    if (IniStatus st = readFile(&bytes, &exists); !st) {
        if (exists)
            loadError_ = st.error;
        return st;
    }
    parse(bytes);
    return IniStatus::success();
}

IniStatus IniFile::save()
{
    if (path_.isEmpty())
        return IniStatus::failure(QStringLiteral("No file name is given."));
    if (pending_.isEmpty())
        return IniStatus::success();
    QByteArray bytes;
    bool exists = false;
    if (IniStatus st = readFile(&bytes, &exists); !st)
        return IniStatus::failure(st.error + QStringLiteral(" It is not written, so that nothing it holds is lost."));

    IniFile current(path_);
    current.writeEncoding_ = writeEncoding_;
    current.parse(bytes);
    for (const Change& change : pending_)
        current.apply(change);
    if (IniStatus st = current.writeFile(current.toBytes()); !st)
        return st;
    *this = std::move(current);
    return IniStatus::success();
}

IniStatus IniFile::saveWholeFile()
{
    if (!loadError_.isEmpty())
        return IniStatus::failure(loadError_ + QStringLiteral(" It is not written, so that nothing it holds is lost."));
    if (IniStatus st = writeFile(toBytes()); !st)
        return st;
    pending_.clear();
    return IniStatus::success();
}

void IniFile::rebuildIndex()
{
    index_.clear();
    for (qsizetype i = 0; i < sections_.size(); ++i) {
        const QString key = indexKey(sections_[i].name);
        if (!index_.contains(key))
            index_.insert(key, i);
    }
}

const IniFile::Section* IniFile::findSection(const QString& name) const
{
    const auto it = index_.constFind(indexKey(name));
    return it == index_.cend() ? nullptr : &sections_[*it];
}

IniFile::Section* IniFile::findSection(const QString& name)
{
    // Non-const access detaches the shared list, so copies of this object stay as they were.
    const auto it = index_.constFind(indexKey(name));
    return it == index_.cend() ? nullptr : &sections_[*it];
}

IniFile::Section& IniFile::sectionForWrite(const QString& name)
{
    if (Section* s = findSection(name))
        return *s;
    index_.insert(indexKey(name), sections_.size());
    sections_.append(Section{name, {}});
    return sections_.back();
}

void IniFile::apply(const Change& change)
{
    switch (change.kind) {
    case Change::Kind::SetKey: {
        Section& s = sectionForWrite(change.section);
        for (Line& l : s.lines) {
            if (!l.key.isEmpty() && sameName(l.key, change.key)) {
                l.value = change.value;
                l.text = l.key + u'=' + storedValue(change.value);
                return;
            }
        }
        s.lines.append(Line{change.key, change.value, change.key + u'=' + storedValue(change.value)});
        return;
    }
    case Change::Kind::DeleteKey:
        if (Section* s = findSection(change.section))
            s->lines.removeIf([&](const Line& l) { return !l.key.isEmpty() && sameName(l.key, change.key); });
        return;
    case Change::Kind::ReplaceSection: {
        QList<Line> lines;
        lines.reserve(change.values.size());
        for (const auto& [key, value] : change.values)
            lines.append(Line{key, value, key + u'=' + storedValue(value)});
        sectionForWrite(change.section).lines = std::move(lines);
        return;
    }
    case Change::Kind::EraseSection: {
        const qsizetype before = sections_.size();
        sections_.removeIf([&](const Section& s) { return sameName(s.name, change.section); });
        if (sections_.size() != before)
            rebuildIndex();
        return;
    }
    }
}

void IniFile::record(Change change)
{
    apply(change);
    pending_.append(std::move(change));
}

QString IniFile::readString(const QString& section, const QString& key, const QString& defaultValue) const
{
    if (const Section* s = findSection(section))
        for (const Line& l : s->lines)
            if (!l.key.isEmpty() && sameName(l.key, key))
                return l.value;
    return defaultValue;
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
    record(Change{Change::Kind::SetKey, section, key, value, {}});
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
    const IniFile before = *this;
    IniStatus st = write();
    if (st)
        st = save();
    if (!st)
        *this = before;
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

IniStatus IniFile::writeSectionThrough(const QString& section, const IniKeyValues& values)
{
    return writeThrough([&] { return writeSection(section, values); });
}

IniStatus IniFile::eraseSectionThrough(const QString& section)
{
    return writeThrough([&] {
        eraseSection(section);
        return IniStatus::success();
    });
}

QStringList IniFile::readSections() const
{
    QStringList names;
    names.reserve(index_.size());
    for (qsizetype i = 0; i < sections_.size(); ++i)
        if (index_.value(indexKey(sections_[i].name)) == i)
            names.append(sections_[i].name);
    return names;
}

QStringList IniFile::readSection(const QString& section) const
{
    QStringList keys;
    if (const Section* s = findSection(section))
        for (const Line& l : s->lines)
            if (!l.key.isEmpty())
                keys.append(l.key);
    return keys;
}

IniKeyValues IniFile::readSectionValues(const QString& section) const
{
    IniKeyValues values;
    if (const Section* s = findSection(section))
        for (const Line& l : s->lines)
            if (!l.key.isEmpty())
                values.append({l.key, l.value});
    return values;
}

bool IniFile::sectionExists(const QString& section) const
{
    return findSection(section) != nullptr;
}

bool IniFile::valueExists(const QString& section, const QString& key) const
{
    if (const Section* s = findSection(section))
        for (const Line& l : s->lines)
            if (!l.key.isEmpty() && sameName(l.key, key))
                return true;
    return false;
}

IniStatus IniFile::writeSection(const QString& section, const IniKeyValues& values)
{
    if (QString why = checkSectionName(section); !why.isEmpty())
        return IniStatus::failure(why);
    for (const auto& [key, value] : values)
        for (const QString& why : {checkKeyName(key), checkValue(value)})
            if (!why.isEmpty())
                return IniStatus::failure(why);
    record(Change{Change::Kind::ReplaceSection, section, {}, {}, values});
    return IniStatus::success();
}

void IniFile::eraseSection(const QString& section)
{
    record(Change{Change::Kind::EraseSection, section, {}, {}, {}});
}

void IniFile::deleteKey(const QString& section, const QString& key)
{
    record(Change{Change::Kind::DeleteKey, section, key, {}, {}});
}

} // namespace ha
