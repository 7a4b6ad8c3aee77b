/*
 * Builds querygrid::Query values (SQL text plus named parameters) for the report lists, and the
 * entry lists of their filter boxes. Each builder starts from a SELECT with an inclusive time
 * window on a column chosen by the time type, and binds that window with bindWindow. It then
 * appends AND conditions through addEquals and addTextFilter, which add SQL only for non-blank
 * values. An ORDER BY always comes last. The text-filter parameters take a prefix and a running
 * index, so two text filters in one query get distinct names.
 */
#include "frontdesk/Queries.h"

#include "model/Categories.h"
#include "platform/db/Dialect.h"
#include "platform/db/Sql.h"

namespace queries {

namespace {

// The list starts with `first`, followed by one trimmed `field` value per row in query order, so a
// query with no rows gives just `[first]`. Each parameter is bound by name before exec.
QStringList codes(const QSqlDatabase& con, const QString& first, const QString& sql, const QString& field,
                  const QVariantMap& params = {})
{
    QStringList out{first};
    db::Sql q(con, sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.bind(it.key(), it.value());
    q.exec();
    while (q.next())
        out << q.trimmed(field);
    return out;
}

// " AND (a LIKE :p1 OR b LIKE :p2 ...)" for a text typed into a filter box; nothing for a
// text of blanks only. `trim`: the pattern is made from the trimmed text.
void addTextFilter(const QSqlDatabase& con, querygrid::Query& q, const QString& text, const QStringList& columns,
                   const QString& prefix, bool trim)
{
    // The blank test uses the trimmed text, but with trim=false the pattern keeps the surrounding
    // blanks. For example, " ab" matches with its leading blank unless trim is set.
    if (text.trimmed().isEmpty())
        return;
    const QString pattern = db::containsPattern(trim ? text.trimmed() : text);
    QStringList ors;
    for (int i = 0; i < columns.size(); ++i) {
        // For example, prefix "kh" with three columns gives :kh1, :kh2 and :kh3, all bound to the
        // same pattern. The result is " AND ((like on col1 :kh1) OR (like on col2 :kh2) OR (like
        // on col3 :kh3))".
        const QString p = QStringLiteral(":%1%2").arg(prefix).arg(i + 1);
        ors << QLatin1Char('(') + db::likeCi(con, columns.at(i), p) + QLatin1Char(')');
        q.params.insert(p, pattern);
    }
    q.sql += QStringLiteral(" AND (") + ors.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

// " AND column=:param" when the value is not empty.
void addEquals(querygrid::Query& q, const QString& column, const QString& param, const QString& value)
{
    // The value is both tested and bound trimmed, so "  " adds nothing and " 01 " binds "01".
    const QString v = value.trimmed();
    if (v.isEmpty())
        return;
    // Only the value is bound; the column and parameter names go into the SQL text as passed.
    q.sql += QStringLiteral(" AND %1=%2").arg(column, param);
    q.params.insert(param, v);
}

// " column<=:aa AND column>=:ab", both bounds inclusive.
QString window(const QString& column)
{
    // For example, window("jzsj") gives "jzsj<=:aa AND jzsj>=:ab".
    return QStringLiteral("%1<=:aa AND %1>=:ab").arg(column);
}

void bindWindow(querygrid::Query& q, const QDateTime& start, const QDateTime& end)
{
    // `end` must bind to :aa, the upper bound, and `start` to :ab. Swapped, a window with start
    // before end would match no row.
    q.params.insert(QStringLiteral(":aa"), end);
    q.params.insert(QStringLiteral(":ab"), start);
}

} // namespace

QStringList methodEntries(const QSqlDatabase& con)
{
    // Methods come in the order of fkfspl, then FKbm, behind the "all" entry.
    return codes(con, kAllMethods, QStringLiteral("SELECT Fkfsmc FROM Fkfs ORDER BY fkfspl, FKbm"),
                 QStringLiteral("Fkfsmc"));
}

QStringList operatorEntries(const QSqlDatabase& con)
{
    return codes(con, kAllOperators, QStringLiteral("SELECT user_bh FROM Users ORDER BY user_bh"),
                 QStringLiteral("user_bh"));
}

QStringList staffEntries(const QSqlDatabase& con, const QString& first, const QString& position)
{
    // An empty position binds no parameter and lists every staff code.
    if (position.isEmpty())
        return codes(con, first, QStringLiteral("SELECT yggh FROM ygzl ORDER BY yggh"), QStringLiteral("yggh"));
    // The position is a contains-match without regard to case, so "JS" takes every ygzw that holds
    // JS anywhere.
    return codes(con, first,
                 QStringLiteral("SELECT yggh FROM ygzl WHERE %1 ORDER BY yggh")
                     .arg(db::likeCi(con, QStringLiteral("ygzw"), QStringLiteral(":zw"))),
                 QStringLiteral("yggh"), {{QStringLiteral(":zw"), db::containsPattern(position)}});
}

QStringList billTimeTypes() { return {kCheckoutTime, kHandoverTime, kDayEndTime}; }

querygrid::Query billQuery(const QSqlDatabase& con, const BillFilter& f)
{
    querygrid::Query q;
    // Any time type other than handover or day-end, empty included, falls back to the checkout
    // column jzsj.
    const QString column = f.timeType == kHandoverTime ? QStringLiteral("jbsj")
                         : f.timeType == kDayEndTime   ? QStringLiteral("rjsj")
                                                       : QStringLiteral("jzsj");
    q.sql = QStringLiteral("SELECT * FROM Jzzd WHERE ") + window(column);
    bindWindow(q, f.start, f.end);
    // The method filter is an IN subquery over Fkmx, so a bill with two payments of that method is
    // still listed once.
    if (!f.method.trimmed().isEmpty()) {
        q.sql += QStringLiteral(" AND Zdh IN (SELECT fkZdh FROM Fkmx WHERE fkmc=:fkmc)");
        q.params.insert(QStringLiteral(":fkmc"), f.method.trimmed());
    }
    addEquals(q, QStringLiteral("Users"), QStringLiteral(":users"), f.operatorCode);
    addTextFilter(con, q, f.nameText, {QStringLiteral("zdkhbh"), QStringLiteral("zdkhxm"), QStringLiteral("zdxmjp")},
                  QStringLiteral("kh"), false);
    // The checkout keeps the bill's doctor in zdcwmc.
    addTextFilter(con, q, f.doctorText, {QStringLiteral("zdcwmc"), QStringLiteral("lhsp"), QStringLiteral("zdfth")},
                  QStringLiteral("ys"), false);
    // The bill number is a contains-match: "123" finds every Zdh that holds 123.
    addTextFilter(con, q, f.billNo, {QStringLiteral("Zdh")}, QStringLiteral("zd"), false);
    // ORDER BY must be appended after every condition, because any text added later would follow
    // it.
    q.sql += QStringLiteral(" ORDER BY jzsj, Zdh");
    return q;
}

querygrid::Query billLinesQuery(const QString& billNo)
{
    // The bill number is trimmed before binding, and the lines come back in Pkid order.
    return {QStringLiteral("SELECT * FROM lbxf WHERE JZdh=:zdh ORDER BY Pkid"),
            {{QStringLiteral(":zdh"), billNo.trimmed()}}};
}

querygrid::Query billPaymentsQuery(const QString& billNo)
{
    // Payments are matched on fkZdh, the bill number kept on each payment, in Id order.
    return {QStringLiteral("SELECT * FROM Fkmx WHERE fkZdh=:zdh ORDER BY Id"),
            {{QStringLiteral(":zdh"), billNo.trimmed()}}};
}

QList<querygrid::Column> paymentColumns()
{
    return {{QStringLiteral("fkmc"), QStringLiteral("付款方式")},
            {QStringLiteral("fkje"), QStringLiteral("付款金额"), ListColumn::Money},
            {QStringLiteral("Created"), QStringLiteral("付款时间"), ListColumn::DateTime},
            {QStringLiteral("Users"), QStringLiteral("操作员")},
            {QStringLiteral("syd"), QStringLiteral("收银点")},
            {QStringLiteral("jbsj"), QStringLiteral("交班时间"), ListColumn::DateTime},
            {QStringLiteral("jbbc"), QStringLiteral("交班班次")},
            {QStringLiteral("fkrj"), QStringLiteral("日结时间"), ListColumn::DateTime}};
}

QList<querygrid::Column> lineColumns(bool salesList)
{
    using querygrid::Column;
    // Both layouts have 20 columns. The bill layout is 1 + 11 + 4 tail + 4 time columns. The sales
    // layout adds JZdh as the second column and ends with 3 instead of 4, swapping the gift column
    // for shorter doctor and nurse titles.
    QList<Column> c{{QStringLiteral("fth"), QStringLiteral("处方号")}};
    if (salesList)
        c << Column{QStringLiteral("JZdh"), QStringLiteral("账单号")};
    c << QList<Column>{{QStringLiteral("sjdh"), QStringLiteral("病历号")},
                       {QStringLiteral("lbmc"), QStringLiteral("项目类别")},
                       {QStringLiteral("xmmc"), QStringLiteral("项目名称")},
                       {QStringLiteral("xsdj"), QStringLiteral("惠前价"), ListColumn::Money},
                       {QStringLiteral("dzbl"), QStringLiteral("折扣率"), ListColumn::Quantity, 5},
                       {QStringLiteral("dqdj"), QStringLiteral("惠后价"), ListColumn::Money},
                       {QStringLiteral("xsdw"), QStringLiteral("单位")},
                       {QStringLiteral("xssl"), QStringLiteral("数量"), ListColumn::Quantity, 5},
                       {QStringLiteral("xfje"), QStringLiteral("金额"), ListColumn::Money},
                       {QStringLiteral("Users"), QStringLiteral("加单员")},
                       {QStringLiteral("xfsj"), QStringLiteral("加单时间"), ListColumn::DateTime}};
    if (salesList)
        c << QList<Column>{{QStringLiteral("ysgh"), QStringLiteral("医师")},
                           {QStringLiteral("Hsgh"), QStringLiteral("护士")},
                           {QStringLiteral("khxm"), QStringLiteral("客户姓名")}};
    else
        c << QList<Column>{{QStringLiteral("ysgh"), QStringLiteral("医师工号")},
                           {QStringLiteral("xmzs"), QStringLiteral("赠送")},
                           {QStringLiteral("khxm"), QStringLiteral("客户姓名")},
                           {QStringLiteral("Hsgh"), QStringLiteral("护士工号")}};
    c << QList<Column>{{QStringLiteral("jbsj"), QStringLiteral("交班时间"), ListColumn::DateTime},
                       {QStringLiteral("jbbc"), QStringLiteral("交班班次")},
                       {QStringLiteral("jzsj"), QStringLiteral("结账时间"), ListColumn::DateTime},
                       {QStringLiteral("rjxf"), QStringLiteral("日结时间"), ListColumn::DateTime}};
    return c;
}

querygrid::Query paymentQuery(const QSqlDatabase& con, const PaymentFilter& f)
{
    querygrid::Query q;
    // Any other time type falls back to Created, the payment time.
    const QString column = f.timeType == kHandoverTime ? QStringLiteral("jbsj")
                         : f.timeType == kDayEndTime   ? QStringLiteral("fkrj")
                                                       : QStringLiteral("Created");
    // Every payment once, also one whose method has since been renamed or removed: the slip
    // and the bills count it, so the list does too.
    q.sql = QStringLiteral("SELECT * FROM Fkmx WHERE ") + window(column);
    bindWindow(q, f.start, f.end);
    // The method is matched exactly on the payment itself, unlike the bill query's subquery.
    addEquals(q, QStringLiteral("fkmc"), QStringLiteral(":fkmc"), f.method);
    addEquals(q, QStringLiteral("Users"), QStringLiteral(":users"), f.operatorCode);
    addTextFilter(con, q, f.nameText, {QStringLiteral("Fkkhbh"), QStringLiteral("Fkkhxm"), QStringLiteral("Fkxmjp")},
                  QStringLiteral("kh"), false);
    q.sql += QStringLiteral(" ORDER BY Created, Id");
    return q;
}

QStringList salesTimeTypes() { return {kAddedTime, kCheckoutTime, kHandoverTime, kDayEndTime}; }
QStringList salesLineKinds() { return {kSettled, kPending}; }

querygrid::Query salesLineQuery(const QSqlDatabase& con, const SalesLineFilter& f)
{
    querygrid::Query q;
    // Anything other than the three named types, empty included, uses xfsj, the time a line was
    // added.
    const QString column = f.timeType == kCheckoutTime   ? QStringLiteral("jzsj")
                         : f.timeType == kHandoverTime ? QStringLiteral("jbsj")
                         : f.timeType == kDayEndTime   ? QStringLiteral("rjxf")
                                                       : QStringLiteral("xfsj");
    // The pending flag picks the table, Tlbxf or lbxf; the window, conditions and ordering below
    // are the same for both.
    q.sql = QStringLiteral("SELECT * FROM %1 WHERE ").arg(f.pending ? QStringLiteral("Tlbxf") : QStringLiteral("lbxf"))
          + window(column);
    bindWindow(q, f.start, f.end);
    // A line keeps its doctor in ysgh and its nurse in Hsgh.
    addEquals(q, QStringLiteral("ysgh"), QStringLiteral(":ysgh"), f.doctor);
    addEquals(q, QStringLiteral("Hsgh"), QStringLiteral(":hsgh"), f.nurse);
    addEquals(q, QStringLiteral("Users"), QStringLiteral(":users"), f.operatorCode);
    addTextFilter(con, q, f.itemText, {QStringLiteral("xmbm"), QStringLiteral("xmmc"), QStringLiteral("jp")},
                  QStringLiteral("xm"), false);
    const QString kind = f.categoryCode.trimmed();
    // An empty code or the root code adds no condition. Any other code is a contains-match on
    // lbbm, so "01" takes lines whose lbbm is "0102".
    if (!kind.isEmpty() && kind != Categories::RootCode) {
        q.sql += QStringLiteral(" AND ") + db::likeCi(con, QStringLiteral("lbbm"), QStringLiteral(":lbbm"));
        q.params.insert(QStringLiteral(":lbbm"), db::containsPattern(kind));
    }
    q.sql += QStringLiteral(" ORDER BY xfsj, Pkid");
    return q;
}

QStringList topUpTimeTypes() { return {kTopUpTime, kHandoverTime, kDayEndTime}; }

querygrid::Query topUpQuery(const QSqlDatabase& con, const TopUpFilter& f)
{
    querygrid::Query q;
    // The tab picks the base SELECT. All has no CzRemark condition and fewer columns. Prepaid
    // binds "*". Count joins product on CzRemark=Proid and adds product.name as name.
    switch (f.tab) {
    case TopUpTab::All:
        q.sql = QStringLiteral("SELECT Czdh,Czssje,CzCreated,CzUser,Czbm,CZsyd,Czrjsj,CZfs,Empcode,Empname "
                               "FROM EMP_Cz, Emp_jbzl WHERE CzHyId=Empid");
        break;
    case TopUpTab::Prepaid:
        // A prepaid top-up carries "*" where a count top-up names its item.
        q.sql = QStringLiteral("SELECT Czdh,CzHyId,Czssje,Czczje,CzCreated,CzUser,CzRemark,Czbm,CZsyd,Czrjsj,Czjbsj,"
                               "Czjbbc,CZfs,Empcode,Empname FROM EMP_Cz, Emp_jbzl WHERE CzHyId=Empid AND CzRemark=:star");
        q.params.insert(QStringLiteral(":star"), QStringLiteral("*"));
        break;
    case TopUpTab::Count:
        q.sql = QStringLiteral("SELECT product.name AS name,Czdh,CzHyId,Czssje,Czczje,CzCreated,CzUser,CzRemark,Czbm,"
                               "CZsyd,Czrjsj,Czjbsj,Czjbbc,CZfs,Empcode,Empname FROM EMP_Cz, Emp_jbzl, product "
                               "WHERE CzHyId=Empid AND CzRemark=Proid");
        break;
    }
    // Any other time type falls back to CzCreated, the top-up time.
    const QString column = f.timeType == kHandoverTime ? QStringLiteral("Czjbsj")
                         : f.timeType == kDayEndTime   ? QStringLiteral("Czrjsj")
                                                       : QStringLiteral("CzCreated");
    // The window is joined with " AND " because each of the three base queries already ends in a
    // WHERE condition.
    q.sql += QStringLiteral(" AND ") + window(column);
    bindWindow(q, f.start, f.end);
    addEquals(q, QStringLiteral("Czbm"), QStringLiteral(":czbm"), f.staff);
    addEquals(q, QStringLiteral("CzUser"), QStringLiteral(":czuser"), f.operatorCode);
    addEquals(q, QStringLiteral("CZfs"), QStringLiteral(":czfs"), f.method);
    // With trim=true, the pattern comes from the trimmed text, and it binds :kh1 to :kh6 across
    // the six member columns.
    addTextFilter(con, q, f.cardText,
                  {QStringLiteral("Empcode"), QStringLiteral("Empname"), QStringLiteral("EmpPhone"),
                   QStringLiteral("Emptel"), QStringLiteral("Emppym"), QStringLiteral("EmpCard")},
                  QStringLiteral("kh"), true);
    // Rows are ordered by top-up time, then by top-up number, whatever column the window uses.
    q.sql += QStringLiteral(" ORDER BY CzCreated, Czdh");
    return q;
}

} // namespace queries
