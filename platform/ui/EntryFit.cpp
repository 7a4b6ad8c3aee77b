#include "platform/ui/EntryFit.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionFrame>

namespace ui {
namespace {

const char* const kEntryFitted = "quvelaEntryFitted";

// A box of its own, not the editing part of a spin box, a date edit or a combo box.
bool standsAlone(const QLineEdit* box)
{
    const QWidget* p = box->parentWidget();
    return !qobject_cast<const QAbstractSpinBox*>(p) && !qobject_cast<const QComboBox*>(p);
}

void fit(QLineEdit* box)
{
    if (box->property(kEntryFitted).toBool())
        return;
    box->setProperty(kEntryFitted, true);
    // A width the window set itself stays as it is.
    if (box->minimumWidth() > 0 || !standsAlone(box))
        return;
    box->setMinimumWidth(qMin(entryWidthFor(box, kUsualEntry), box->maximumWidth()));
}

class EntryFitter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override
    {
        if (ev->type() == QEvent::Polish)
            if (auto* box = qobject_cast<QLineEdit*>(obj))
                fit(box);
        return false;
    }
};

} // namespace

int entryWidthFor(const QLineEdit* box, const QString& text)
{
    // The contents as the line edit lays them out (the 2 px it keeps on either side of the text,
    // its text margins, 1 px for the cursor), then the frame the style draws around them.
    const QFontMetrics fm(box->font());
    const QMargins tm = box->textMargins();
    const int w = fm.horizontalAdvance(text) + 2 * 2 + tm.left() + tm.right() + 1;
    QStyleOptionFrame opt;
    opt.initFrom(box);
    opt.lineWidth = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, box) : 0;
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    return box->style()->sizeFromContents(QStyle::CT_LineEdit, &opt, QSize(w, fm.height()), box).width();
}

void installEntryFitting()
{
    static QPointer<EntryFitter> fitter;
    if (fitter || !qApp)
        return;
    fitter = new EntryFitter(qApp);
    qApp->installEventFilter(fitter);
}

} // namespace ui
