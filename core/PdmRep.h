#pragma once
// The report module: checkout receipts (detail or by category) and top-up slips from the
// templates of this computer's station's paper width, the cash drawer after a receipt, and
// the report designer. Other windows print their own reports (prescription, record history,
// shift handover) through frxReport1 and the data sets named here.

#include "platform/report/Report.h"

#include <QObject>
#include <QString>

class QWidget;

class TFDMRep : public QObject {
    Q_OBJECT
public:
    explicit TFDMRep(QObject* parent = nullptr);
    ~TFDMRep() override;

    // The report of the last use: template, variables and data sets.
    report::Report frxReport1;

    // The eleven texts a checkout receipt prints beside its lines and payments.
    struct ReceiptArgs {
        QString BillNo;
        QString Time;
        QString Payable;
        QString Paid;
        QString Change;
        QString Scheme;
        QString Type;
        QString Discount;
        QString HandTag;
        QString ClientId;
        QString Points;
    };

    // The detail receipt ("结帐单") or the one by category ("结帐分类单").
    enum class ReceiptKind { Detail, Category };

    // Each returns whether the receipt was printed or shown; every refusal is told to the
    // operator except the station's own "print nothing".
    bool PrintReceipt(ReceiptKind kind, const ReceiptArgs& a);
    bool PrintTopUpSlip(const QString& topUpNo, const QString& time, const QString& received,
                        const QString& credited, const QString& bonus, const QString& clientId);
    // Opens the designer on AppDir + "Report/" + name + ".html".
    void DesignReport(const QString& name);

    // The folder of the templates, AppDir + "Report/"; set before every use.
    static QString TemplateDir();
    // "结帐单" + "58" for the paper widths "58", "76", "80" (trimmed); the plain name for any other.
    static QString TemplateFor(const QString& baseName, const QString& paperWidth);
    // 58, 76 or 80 for those paper widths; 0 (A4) for any other.
    static int PaperWidthMm(const QString& paperWidth);
    // Sample values for every report the program prints, for the designer and the tests:
    // the variables and data sets of that report, and the paper width its name ends with.
    static void FillSampleData(report::Report& r, const QString& name);

    // Where the windows put their dialogs; null: the active window.
    QWidget* ParentWindow = nullptr;

private:
    QWidget* parentWindow() const;
};

// The program's report module, made at start-up.
extern TFDMRep* FDMRep;
