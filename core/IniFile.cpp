/*
 * Keeps no cached contents: every read parses the whole file again through readLines, and every
 * write reads it, then edits one key line in place or inserts it, then replaces the file through
 * QSaveFile. lookup is the single reader that all typed getters go through, and writeString is the
 * single writer the typed setters format their values for. Section and key matching ignore case,
 * and comment or unknown lines pass through a rewrite untouched.
 */
#include "core/IniFile.h"

#include "platform/files/OwnerOnly.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

namespace {

// A missing or unreadable file gives an empty list, which readers treat as every key absent. A
// UTF-8 BOM is dropped and CRLF becomes LF. The empty piece after a final newline is removed, so
// "a\n" gives one line, not two.
QStringList readLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray data = f.readAll();
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    QString text = QString::fromUtf8(data);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Expects an already trimmed line: "[ Main ]" gives the name "Main", and "[]" gives an empty name.
bool isSection(const QString& t, QString* name)
{
    if (t.size() >= 2 && t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
        *name = t.mid(1, t.size() - 2).trimmed();
        return true;
    }
    return false;
}

bool isKeyLine(const QString& t, QString* key, QString* value)
{
    if (t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')))
        return false;
    const int eq = t.indexOf(QLatin1Char('='));
    // eq <= 0 rejects lines with no '=' as well as lines that start with '=', which would have an
    // empty key.
    if (eq <= 0)
        return false;
    *key = t.left(eq).trimmed();
    if (value)
        *value = t.mid(eq + 1).trimmed();
    return true;
}

} // namespace

IniFile::IniFile(const QString& path) : m_path(path)
{
    // Written by hand (password included) it may be readable by everyone: from the first use on
    // it is its owner's only.
    files::keepOwnerOnly(m_path);
}

bool IniFile::lookup(const QString& section, const QString& key, QString* value) const
{
    bool inSection = false;
    for (const QString& line : readLines(m_path)) {
        const QString t = line.trimmed();
        QString name, k, v;
        if (isSection(t, &name)) {
            // Every section header resets the state, so a key is found only between its own header
            // and the next one. When a section or a key repeats, the first match wins.
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
        } else if (inSection && isKeyLine(t, &k, &v) && k.compare(key, Qt::CaseInsensitive) == 0) {
            *value = v;
            return true;
        }
    }
    return false;
}

bool IniFile::hasKey(const QString& section, const QString& key) const
{
    QString v;
    return lookup(section, key, &v);
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    QString v;
    return lookup(section, key, &v) ? v : def;
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const
{
    QString v;
    if (!lookup(section, key, &v))
        return def;
    bool ok = false;
    const int n = v.toInt(&ok);
    return ok ? n : def;
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const
{
    return readInteger(section, key, def ? 1 : 0) != 0;
}

double IniFile::readFloat(const QString& section, const QString& key, double def) const
{
    QString v;
    if (!lookup(section, key, &v))
        return def;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : def;
}

bool IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    QStringList lines = readLines(m_path);
    // Newlines are replaced and carriage returns dropped, so a value can never split into a second
    // line that would then read as another key.
    const QString clean = QString(value).replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r'));
    int sectionAt = -1;
    int insertAt = -1;
    bool done = false;
    bool inSection = false;
    for (int i = 0; i < lines.size() && !done; ++i) {
        const QString t = lines[i].trimmed();
        QString name, k;
        if (isSection(t, &name)) {
            // Reaching the next header after the wanted section ends the search, so a copy of the
            // section later in the file is not looked at.
            if (inSection)
                break;
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
            if (inSection) {
                sectionAt = i;
                insertAt = i + 1;
            }
        } else if (inSection) {
            if (isKeyLine(t, &k, nullptr) && k.compare(key, Qt::CaseInsensitive) == 0) {
                lines[i] = k + QLatin1Char('=') + clean;
                done = true;
            } else if (!t.isEmpty()) {
                // insertAt follows the section's last non-blank line, so a new key goes right
                // after the section's content and before any blank lines that separate it from the
                // next header.
                insertAt = i + 1;
            }
        }
    }
    if (!done) {
        if (sectionAt < 0) {
            // A section that is not found is appended at the end, after a blank separator line
            // unless the file already ends with a blank line.
            if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
                lines << QString();
            lines << QLatin1Char('[') + section + QLatin1Char(']') << key + QLatin1Char('=') + clean;
        } else {
            lines.insert(insertAt, key + QLatin1Char('=') + clean);
        }
    }
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // Permissions are set on the temporary file before commit and again on the final path after
    // it, so the replaced file ends up readable and writable by its owner only.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    if (!f.commit())
        return false;
    QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

bool IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::writeFloat(const QString& section, const QString& key, double value)
{
    // 15 significant digits: 0.1 is written as 0.1 rather than as its longest expansion.
    return writeString(section, key, QString::number(value, 'g', 15));
}
