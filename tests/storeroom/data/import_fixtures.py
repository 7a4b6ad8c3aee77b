#!/usr/bin/env python3
"""Writes the spreadsheet fixtures of the item and opening-stock import tests as flat ODF
(.fods), and the source of the example workbook delivered with the program; LibreOffice turns
them into .xls and .xlsx:

    python3 import_fixtures.py && for f in import_items import_stock; do
        soffice --headless --convert-to xls $f.fods; soffice --headless --convert-to xlsx $f.fods; done
    soffice --headless --convert-to xls import_template_sample.fods &&
        mv import_template_sample.xls ../../../Help/药物信息导入格式事例.xls

A cell is text (str), a number (int/float), a date ("@2027-06-30") or blank (None)."""

from xml.sax.saxutils import escape

HEAD = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:automatic-styles>
 <number:date-style style:name="NDate"><number:year number:style="long"/><number:text>-</number:text><number:month number:style="long"/><number:text>-</number:text><number:day number:style="long"/></number:date-style>
 <style:style style:name="ceDate" style:family="table-cell" style:data-style-name="NDate"/>
</office:automatic-styles>
<office:body><office:spreadsheet>
"""
TAIL = "</office:spreadsheet></office:body></office:document>\n"


def cell(v):
    if v is None:
        return "<table:table-cell/>"
    if isinstance(v, (int, float)):
        return ('<table:table-cell office:value-type="float" office:value="%s"><text:p>%s</text:p></table:table-cell>'
                % (v, v))
    if v.startswith("@"):
        return ('<table:table-cell table:style-name="ceDate" office:value-type="date" office:date-value="%s">'
                '<text:p>%s</text:p></table:table-cell>' % (v[1:], v[1:]))
    return '<table:table-cell office:value-type="string"><text:p>%s</text:p></table:table-cell>' % escape(v)


def table(name, rows):
    out = ['<table:table table:name="%s">' % escape(name)]
    for r in rows:
        out.append("<table:table-row>" + "".join(cell(v) for v in r) + "</table:table-row>")
    out.append("</table:table>")
    return "\n".join(out)


def write(path, sheets):
    with open(path, "w", encoding="utf-8") as f:
        f.write(HEAD + "\n".join(table(n, r) for n, r in sheets) + "\n" + TAIL)


# Items: the 15 headers in another order than they are checked, and one extra column.
ITEM_HEADERS = ["名称", "编号", "进货单位", "规格", "进货价", "销售价", "下限数量", "上限数量", "成份", "用法",
                "功效", "注意事项", "批准文号", "生产厂家", "条形码", "备注"]


def item(code, name, unit, size, buy, sell, low, high, barcode=None):
    return [name, code, unit, size, buy, sell, low, high, "主要成份", "口服", "抗菌消炎", "遵医嘱",
            "国药准字H0001", "北禾制药", barcode, None]


items = [
    ITEM_HEADERS,
    item("001", "阿莫西林胶囊", "盒", "0.25g*24粒", 12.5, 18, 5, 100, "6901234567890"),
    item("002", "医用纱布", "卷", "8cm*6m", 3.25, "5.5", None, None),
    item(None, "没有编号的行", "盒", None, 1, 2, None, None),
    item("003", None, "支", None, 1, 2, None, None),
    item("004", "碘伏消毒液", "瓶", "500ml", "八元", 12, None, None),
    item("001", "阿莫西林胶囊", "盒", "0.25g*24粒", 12.5, 18, 5, 100),
    item("005", "长" * 201, "盒", None, 1, 2, None, None),
]
no_barcode = [h for h in ITEM_HEADERS if h != "条形码"]
write("import_items.fods", [
    ("药品", items),
    ("缺列", [no_barcode, ["阿莫西林胶囊", "001", "盒", "0.25g", 12.5, 18, 5, 100, None, None, None, None, None, None, None]]),
])

# Opening stock.
STOCK_HEADERS = ["编号", "名称", "数量", "进价", "有效期至", "批号", "生产日期"]
write("import_stock.fods", [
    ("库存", [
        STOCK_HEADERS,
        ["001", "阿莫西林胶囊", 10, 6, "@2027-06-30", "B001", "@2025-01-01"],
        ["002", "医用纱布", 2.5, 3.25, None, None, None],
        [None, "没有编号的行", 5, 1, None, None, None],
        ["003", "一次性针筒", 100, 0.1, "20281231", "0012", None],
    ]),
    ("缺项目", [
        STOCK_HEADERS,
        ["001", "阿莫西林胶囊", 10, 6, None, "B001", None],
        ["999", "没有的药", 1, 1, None, None, None],
    ]),
    ("缺列", [
        ["编号", "名称", "数量", "进价", "有效期至", "生产日期"],
        ["001", "阿莫西林胶囊", 10, 6, None, None],
    ]),
    ("坏值", [
        STOCK_HEADERS,
        ["001", "阿莫西林胶囊", 10, 6, None, "B001", None],
        ["002", "医用纱布", "十", 3.25, "2027-13-01", None, None],
    ]),
    ("按名称", [
        STOCK_HEADERS,
        [None, "医用纱布", 4, 3.25, None, "S1", None],
    ]),
])

# The example delivered beside the program ("药物信息导入格式事例.xls"): the headers in the order
# the help text lists them, codes and bar codes as text.
TEMPLATE_HEADERS = ["编号", "名称", "规格", "进货单位", "下限数量", "上限数量", "进货价", "销售价", "成份", "用法",
                    "功效", "注意事项", "批准文号", "生产厂家", "条形码"]
write("import_template_sample.fods", [
    ("Sheet1", [
        TEMPLATE_HEADERS,
        ["1001", "阿莫西林克拉维酸钾片", "50mg*10片", "盒", 5, 50, 18.5, 28, "阿莫西林、克拉维酸钾",
         "口服，每千克体重12.5mg，一日2次", "用于犬猫敏感菌引起的皮肤、呼吸道及泌尿道感染", "对青霉素过敏的动物禁用",
         "兽药字(2019)010001", "示例动物药业有限公司", "6970000000011"],
        ["1002", "伊维菌素注射液", "10ml:0.1g", "瓶", 2, 20, 9.8, 16, "伊维菌素",
         "皮下注射，每千克体重0.02ml", "驱除体内外寄生虫", "柯利犬及其杂交犬禁用",
         "兽药字(2020)020002", "示例动物药业有限公司", "6970000000028"],
        ["1003", "医用脱脂纱布", "8cm*6m", "卷", 10, 200, 3.2, 6, None, "外用，包扎创面", "创面包扎",
         "一次性使用", None, "示例卫生材料厂", None],
        ["1004", "猫三联疫苗", "1头份", "支", 5, 30, 45, 80, "猫泛白细胞减少症、鼻气管炎、杯状病毒灭活抗原",
         "皮下注射，每只1头份", "预防猫泛白细胞减少症、猫鼻气管炎、猫杯状病毒病", "2～8℃冷藏保存，避免冻结",
         "兽药生字(2021)030003", "示例生物制品有限公司", "6970000000035"],
        ["1005", "体内驱虫片", "0.5g*6片", "板", None, None, 12, 25, "吡喹酮、非班太尔、双羟萘酸噻嘧啶",
         "口服，每10千克体重1片", "驱除犬体内线虫、绦虫", "妊娠期前三分之一禁用",
         "兽药字(2018)040004", "示例动物药业有限公司", None],
    ]),
])

# Dates as clinics type them, rows as they leave them (made into .xls and .xlsx like the others:
# import_dates, receipt_dates, stocktake_long).
RECEIPT_HEADERS = ["编码", "名称", "数量", "单位", "有效期至", "进价", "批号", "生产日期"]
write("receipt_dates.fods", [
    ("Sheet1", [
        RECEIPT_HEADERS,
        ["001", "阿莫西林胶囊", 10, "盒", "2028/01/31", 6, "R1", "2025/1/5"],
        ["001", "阿莫西林胶囊", 2, "盒", "2027-1-5", 6, "R2", "20250105"],
        ["002", "医用纱布", 0, "卷", "@2027-06-30", 3.25, "R3", None],
        ["002", "医用纱布", 4, "卷", "明年", 3.25, "R4", "2025年1月"],
    ]),
])

write("import_dates.fods", [
    ("库存日期", [
        STOCK_HEADERS,
        ["001", "阿莫西林胶囊", 10, 6, "2027/12/31", "D1", "2025/1/5"],
        ["002", "医用纱布", 2.5, 3.25, "2027-1-5", "D2", "20250105"],
        ["001", "阿莫西林胶囊", 1, 6, "@2027-06-30", "D3", None],
    ]),
    ("库存坏日期", [
        STOCK_HEADERS,
        ["001", "阿莫西林胶囊", 10, 6, "2027/12/31", "D1", None],
        ["002", "医用纱布", 2.5, 3.25, "明年", "D2", None],
    ]),
    ("价格和空行", [
        ITEM_HEADERS,
        item("101", "碘伏消毒液", "瓶", "500ml", "八元", "十二", None, None),
        [None] * len(ITEM_HEADERS),
        item("102", "医用棉签", "包", "100支", 1.5, 3, None, None),
        [None] * len(ITEM_HEADERS),
        item("103", "医用胶带", "卷", "1.25cm", 2, 4, None, None),
    ]),
])

# A stocktake sheet longer than the grid's 999 lines (its .fods is large and not kept; run the script to make it).
STOCKTAKE_HEADERS = ["编码", "名称", "规格", "实际数量", "软件数量", "单位", "批号", "生产日期", "有效期至"]
write("stocktake_long.fods", [
    ("Sheet1", [STOCKTAKE_HEADERS] + [["001", "阿莫西林胶囊", None, n % 7, None, "盒", "L%04d" % n, None, None]
                                      for n in range(1, 1003)]),
])
