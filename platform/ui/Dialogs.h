#pragma once
// The one seam through which the program asks and tells the operator: message boxes,
// confirmations, modal windows and file choices. The application shows real dialogs;
// tests install an Answerer that records the questions and answers them without blocking.

#include <QString>
#include <QStringList>

#include <functional>

class QDialog;
class QWidget;

namespace ui {

inline const QString kCaption = QStringLiteral("系统提示");

class Answerer {
public:
    virtual ~Answerer() = default;
    virtual void info(const QString& caption, const QString& text) = 0;
    virtual bool confirm(const QString& caption, const QString& text) = 0;
    // Modal window: return the result the window would have closed with.
    virtual int modal(QDialog* dialog) = 0;
    // Empty: the operator cancelled. `proposed` is the file name the dialog offers; `folder` the
    // folder it opens in (empty: the operator's documents).
    virtual QString saveFileName(const QString& caption, const QString& filter, const QString& proposed) = 0;
    virtual QString openFileName(const QString& caption, const QString& filter, const QString& proposed,
                                 const QString& folder) = 0;
};

// Installs an answerer (nullptr: real dialogs again). The caller keeps ownership.
void setAnswerer(Answerer* a);
Answerer* answerer();

void ShowInfo(const QString& text, const QString& caption = kCaption);
void ShowWarning(const QString& text, const QString& caption = kCaption);
// Yes/no question; true on yes.
bool Confirm(const QString& text, const QString& caption = kCaption);
int ShowModal(QDialog* dialog);
QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& filter,
                        const QString& proposed = QString());
// `folder`: where the dialog opens, when it is a folder that holds no database file this process
// has open; otherwise (and when empty) in the operator's documents folder.
QString GetOpenFileName(QWidget* parent, const QString& caption, const QString& filter,
                        const QString& proposed = QString(), const QString& folder = QString());

// An answerer for tests: records every message, answers confirmations from a queue
// (default yes), returns preset file names and runs modal windows through a callback.
class ScriptedAnswerer : public Answerer {
public:
    QStringList messages;           // every text shown by ShowInfo/ShowWarning/Confirm, in order
    QStringList captions;
    QList<bool> confirmAnswers;     // consumed front first; empty: yes
    QString nextSaveFile;
    QString proposedSaveFile;       // what the last save dialog offered
    QString nextOpenFile;
    QString proposedOpenFile;       // what the last open dialog offered
    QString openFolder;             // the folder the last open dialog was asked to start in
    int modalResult = 0;
    std::function<int(QDialog*)> onModal;

    void info(const QString& caption, const QString& text) override;
    bool confirm(const QString& caption, const QString& text) override;
    int modal(QDialog* dialog) override;
    QString saveFileName(const QString&, const QString&, const QString& proposed) override
    {
        proposedSaveFile = proposed;
        return nextSaveFile;
    }
    QString openFileName(const QString&, const QString&, const QString& proposed, const QString& folder) override
    {
        proposedOpenFile = proposed;
        openFolder = folder;
        return nextOpenFile;
    }
    QString last() const { return messages.isEmpty() ? QString() : messages.last(); }
};

// Installs a ScriptedAnswerer for the life of the object.
class ScopedAnswerer {
public:
    ScopedAnswerer();
    ~ScopedAnswerer();
    ScriptedAnswerer* operator->() { return &m_a; }
    ScriptedAnswerer& get() { return m_a; }

private:
    ScriptedAnswerer m_a;
    Answerer* m_prev;
};

} // namespace ui
