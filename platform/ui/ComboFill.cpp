/*
 * Runs the bound query once and copies each row's trimmed display field into the box and its code
 * field into the list, so list index i belongs to box item i.
 */
#include "platform/ui/ComboFill.h"

#include "platform/db/Sql.h"

#include <QComboBox>

namespace ui {

QStringList FillCombo(QComboBox* combo, const QSqlDatabase& con, const QString& sql, const QString& codeField,
                      const QString& displayField, const QVariantMap& params)
{
    // The box is cleared before the query runs, so a failing query leaves it empty.
    combo->clear();
    QStringList codes;
    db::Sql q(con, sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.bind(it.key(), it.value());
    q.exec();
    while (q.next()) {
        if (!codeField.isEmpty())
            codes << q.trimmed(codeField);
        combo->addItem(q.trimmed(displayField));
    }
    return codes;
}

} // namespace ui
