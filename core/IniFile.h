#pragma once
// "System.ini": a small settings file read and written at every access, so that a value
// written by one window or by another program is seen by the next read. UTF-8 text,
// section and key names compared without case, unknown lines kept on rewrite, and the
// file written owner-only because it holds the database password.

#include <QString>

struct IniKey {
    const char* section;
    const char* key;
};

class IniFile {
public:
    explicit IniFile(const QString& path);
    const QString& path() const { return m_path; }

    QString readString(const QString& section, const QString& key, const QString& def = QString()) const;
    int readInteger(const QString& section, const QString& key, int def) const;
    // Written as "1"/"0"; read as an integer, anything but 0 is true; unreadable text gives the default.
    bool readBool(const QString& section, const QString& key, bool def) const;
    double readFloat(const QString& section, const QString& key, double def) const;
    bool hasKey(const QString& section, const QString& key) const;

    // Each write rewrites the file at once; false when the file cannot be written.
    bool writeString(const QString& section, const QString& key, const QString& value);
    bool writeInteger(const QString& section, const QString& key, int value);
    bool writeBool(const QString& section, const QString& key, bool value);
    bool writeFloat(const QString& section, const QString& key, double value);

    QString readString(IniKey k, const QString& def) const { return readString(QLatin1String(k.section), QLatin1String(k.key), def); }
    int readInteger(IniKey k, int def) const { return readInteger(QLatin1String(k.section), QLatin1String(k.key), def); }
    bool readBool(IniKey k, bool def) const { return readBool(QLatin1String(k.section), QLatin1String(k.key), def); }
    double readFloat(IniKey k, double def) const { return readFloat(QLatin1String(k.section), QLatin1String(k.key), def); }
    bool writeString(IniKey k, const QString& v) { return writeString(QLatin1String(k.section), QLatin1String(k.key), v); }
    bool writeInteger(IniKey k, int v) { return writeInteger(QLatin1String(k.section), QLatin1String(k.key), v); }
    bool writeBool(IniKey k, bool v) { return writeBool(QLatin1String(k.section), QLatin1String(k.key), v); }
    bool writeFloat(IniKey k, double v) { return writeFloat(QLatin1String(k.section), QLatin1String(k.key), v); }

private:
    bool lookup(const QString& section, const QString& key, QString* value) const;

    QString m_path;
};
