#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace ui {

static Answerer* g_answerer = nullptr;

void setAnswerer(Answerer* a) { g_answerer = a; }
Answerer* answerer() { return g_answerer; }

static QWidget* topWindow()
{
    return QApplication::activeWindow();
}

void ShowInfo(const QString& text, const QString& caption)
{
    if (g_answerer)
        return g_answerer->info(caption, text);
    QMessageBox::information(topWindow(), caption, text, QMessageBox::Ok);
}

void ShowWarning(const QString& text, const QString& caption)
{
    if (g_answerer)
        return g_answerer->info(caption, text);
    QMessageBox::warning(topWindow(), caption, text, QMessageBox::Ok);
}

bool Confirm(const QString& text, const QString& caption)
{
    if (g_answerer)
        return g_answerer->confirm(caption, text);
    return QMessageBox::question(topWindow(), caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

int ShowModal(QDialog* dialog)
{
    if (g_answerer)
        return g_answerer->modal(dialog);
    return dialog->exec();
}

QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& filter, const QString& proposed)
{
    if (g_answerer)
        return g_answerer->saveFileName(caption, filter, proposed);
    return QFileDialog::getSaveFileName(parent, caption, proposed, filter);
}

QString GetOpenFileName(QWidget* parent, const QString& caption, const QString& filter)
{
    if (g_answerer)
        return g_answerer->openFileName(caption, filter);
    return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
}

void ScriptedAnswerer::info(const QString& caption, const QString& text)
{
    captions << caption;
    messages << text;
}

bool ScriptedAnswerer::confirm(const QString& caption, const QString& text)
{
    captions << caption;
    messages << text;
    return confirmAnswers.isEmpty() ? true : confirmAnswers.takeFirst();
}

int ScriptedAnswerer::modal(QDialog* dialog)
{
    if (onModal)
        return onModal(dialog);
    return modalResult;
}

ScopedAnswerer::ScopedAnswerer() : m_prev(answerer()) { setAnswerer(&m_a); }
ScopedAnswerer::~ScopedAnswerer() { setAnswerer(m_prev); }

} // namespace ui
