/*
 * Installs Qt's Simplified Chinese catalogue for its standard dialogs, together with a small
 * translator that supplies the file dialog's entry kinds. A static pointer makes later calls do
 * nothing once the catalogue has loaded.
 */
#include "platform/ui/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstring>

namespace ui {
namespace {

// The file dialog's kinds of entry ("Folder", "Drive", ...) come from a context that Qt's own
// Chinese catalogue does not carry yet.
class FileKindTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    // This translator loads no file, so it reports itself non-empty; its answers come from
    // translate alone.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char*, int) const override
    {
        // An empty result for any other context or text leaves the lookup to other translators or
        // to the source text.
        if (!context || !sourceText || std::strcmp(context, "QAbstractFileIconProvider") != 0)
            return QString();
        static const struct {
            const char* en;
            const char16_t* zh;
        } texts[] = {{"Folder", u"文件夹"}, {"Drive", u"驱动器"},   {"File", u"文件"},
                     {"%1 File", u"%1 文件"}, {"Shortcut", u"快捷方式"}, {"Alias", u"替身"}};
        for (const auto& t : texts)
            if (std::strcmp(sourceText, t.en) == 0)
                return QString::fromUtf16(t.zh);
        return QString();
    }
};

} // namespace

void loadQtTranslations()
{
    static QTranslator* loaded = nullptr;
    if (loaded)
        return;
    auto* t = new QTranslator(QCoreApplication::instance());
    if (!t->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // When the catalogue file is missing, nothing is installed and loaded stays null, so a
        // later call tries again.
        delete t;
        return;
    }
    // Qt searches translators in reverse order of installation, so the catalogue is asked first
    // and this translator answers only what the catalogue lacks.
    QCoreApplication::installTranslator(new FileKindTexts(QCoreApplication::instance()));
    QCoreApplication::installTranslator(t);
    loaded = t;
}

} // namespace ui
