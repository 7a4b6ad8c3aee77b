-- Storeroom: items, stock batches, sale units, stock documents, price settings, suppliers, warehouses and write-offs

-- Items: drugs, consumables and chargeable services.
CREATE TABLE product (
  Proid VARCHAR(50) PRIMARY KEY,
  name VARCHAR(200),
  brife VARCHAR(255),
  Skinid VARCHAR(100),
  kinid VARCHAR(100),
  Fylx VARCHAR(100),
  standard VARCHAR(100),
  degree VARCHAR(50),
  jhj NUMERIC(18,4),
  xmjhj NUMERIC(18,4),
  cxj NUMERIC(18,4),
  xsj NUMERIC(18,4),
  xmtj BOOLEAN,
  Upweight NUMERIC(18,5),
  downweight NUMERIC(18,5),
  element VARCHAR(1000),
  efficacy VARCHAR(1000),
  manual VARCHAR(1000),
  tip VARCHAR(1000),
  pzwh VARCHAR(100),
  sccj VARCHAR(200),
  BarCode VARCHAR(100),
  xmkc BOOLEAN DEFAULT FALSE,
  xmJC BOOLEAN DEFAULT FALSE,
  Usesl INTEGER DEFAULT 0,
  usage1 VARCHAR(255),
  usage2 VARCHAR(255),
  usage3 VARCHAR(255)
);
CREATE INDEX ix_product_name ON product(name);
CREATE INDEX ix_product_brife ON product(brife);
CREATE INDEX ix_product_skinid ON product(Skinid);
CREATE INDEX ix_product_barcode ON product(BarCode);

-- Stock batches: one row per batch of an item in a warehouse, quantity in the base unit.
CREATE TABLE kcmx (
  kcid {IDENTITY},
  bh VARCHAR(50),
  ph VARCHAR(50),
  yxq {DATETIME},
  scrq {DATETIME},
  CkNum VARCHAR(20),
  kc NUMERIC(18,5),
  dw VARCHAR(50),
  created {DATETIME},
  Kcbszt BOOLEAN,
  pkcode VARCHAR(20),
  mc VARCHAR(200),
  gg VARCHAR(100),
  sccj VARCHAR(200),
  pzwh VARCHAR(100)
);
-- The batches of an item in a warehouse, latest expiry first (the pricing screen's batch list).
CREATE INDEX ix_kcmx_bh_cknum_yxq ON kcmx(bh, CkNum, yxq);
-- The batches of a warehouse by expiry (the expiry alert, the loss report's expiring batches).
CREATE INDEX ix_kcmx_cknum_yxq ON kcmx(CkNum, yxq);
-- Stock per item in one warehouse summed from the index alone (the pricing screen's item search, the stock alert).
CREATE INDEX ix_kcmx_cknum_bh_kc ON kcmx(CkNum, bh, kc);
-- Stock per item over every warehouse summed from the index alone (the current stock list).
CREATE INDEX ix_kcmx_bh_kc ON kcmx(bh, kc);

-- Extra sale units of an item: hsbl of this unit make one base unit.
CREATE TABLE ypdw (
  Ypid VARCHAR(50),
  xsdw VARCHAR(50),
  hsbl NUMERIC(18,5),
  Price NUMERIC(18,4)
);
CREATE INDEX ix_ypdw_ypid ON ypdw(Ypid);

-- Stock documents (kinds "JH", "DB", "BS", "PD", "LY"). The columns from djh
-- on are the opening-stock import's own set.
CREATE TABLE Hd (
  hddjh VARCHAR(20) UNIQUE,
  hdlx VARCHAR(10),
  hdghsgm VARCHAR(50),
  hdghsmc VARCHAR(200),
  hdys NUMERIC(18,2),
  hdss NUMERIC(18,2),
  hdczy VARCHAR(50),
  hdbz VARCHAR(255),
  hdsj {DATETIME},
  djh VARCHAR(20) UNIQUE,
  kinid VARCHAR(10),
  kinmc VARCHAR(50),
  ysje NUMERIC(18,2),
  ssje NUMERIC(18,2),
  yfje NUMERIC(18,2),
  sfje NUMERIC(18,2),
  jsr VARCHAR(50),
  ghsmc VARCHAR(200),
  ghsbh VARCHAR(50),
  ckbh VARCHAR(20),
  rq {DATETIME},
  sj {DATETIME},
  remark VARCHAR(255)
);
CREATE INDEX ix_hd_hdsj ON Hd(hdsj);

-- Stock document lines: hdmxzl is the movement kind (1 purchase, 2 transfer,
-- 3 loss, 4 stocktake, 5 requisition). The columns from lsh on are the
-- opening-stock import's own set.
CREATE TABLE Hdmx (
  Hdmxdh VARCHAR(20),
  hdmxlsh VARCHAR(50),
  hdmxbm VARCHAR(50),
  hdmxmc VARCHAR(200),
  hdmxjp VARCHAR(255),
  hdmxsl NUMERIC(18,5),
  hdmxdj NUMERIC(18,4),
  hdmxje NUMERIC(18,2),
  hdmxghbm VARCHAR(50),
  hdmxbz VARCHAR(255),
  hdmxsj {DATETIME},
  hdmxczy VARCHAR(50),
  hdmxzl INTEGER,
  hdmxyxq {DATETIME},
  hdmxph VARCHAR(50),
  hdmxscrq {DATETIME},
  hdmxck VARCHAR(200),
  lsh VARCHAR(50),
  djh VARCHAR(20),
  code VARCHAR(50),
  name VARCHAR(200),
  sl NUMERIC(18,5),
  jhj NUMERIC(18,4),
  je NUMERIC(18,2),
  rq {DATETIME},
  sj {DATETIME},
  ckbh VARCHAR(20),
  sccj VARCHAR(200),
  pzwh VARCHAR(100),
  jp VARCHAR(255),
  yxq {DATETIME},
  ph VARCHAR(50),
  Kind VARCHAR(10),
  scrq {DATETIME},
  jhdw VARCHAR(50)
);
CREATE INDEX ix_hdmx_hdmxdh ON Hdmx(Hdmxdh);
CREATE INDEX ix_hdmx_hdmxsj ON Hdmx(hdmxsj);
CREATE INDEX ix_hdmx_hdmxbm ON Hdmx(hdmxbm);

-- Settings of the opening-stock import: cost rule "CBHS" and default sale price rule "KFXSJG".
CREATE TABLE xtsz (
  code VARCHAR(50),
  content VARCHAR(255),
  xtcs1 INTEGER,
  xtcs2 NUMERIC(18,4),
  xtcs3 NUMERIC(18,5)
);

-- Per-item sale price rules of the opening-stock import.
CREATE TABLE Change_Price (
  Price_bm VARCHAR(50),
  Price_stand VARCHAR(20),
  Price_rate NUMERIC(18,5),
  Price_Up NUMERIC(18,4)
);
CREATE INDEX ix_change_price_price_bm ON Change_Price(Price_bm);

-- Suppliers.
CREATE TABLE ghs (
  Ghscode VARCHAR(20) PRIMARY KEY,
  ghsname VARCHAR(200),
  Address VARCHAR(255),
  kind VARCHAR(100),
  Telphone VARCHAR(100),
  lxr VARCHAR(100),
  tax VARCHAR(100),
  account VARCHAR(255),
  jyfw VARCHAR(255),
  status VARCHAR(255),
  zycp VARCHAR(255),
  xkzCode VARCHAR(100),
  zlrz VARCHAR(255),
  Remark VARCHAR(1000),
  jp VARCHAR(255),
  yyzzCode VARCHAR(100)
);

-- Warehouses. "000" is the default warehouse.
CREATE TABLE base (
  code VARCHAR(20) PRIMARY KEY,
  mc VARCHAR(100)
);

-- Batch write-offs from the current-stock window.
CREATE TABLE kcbs (
  Kcbs_bm VARCHAR(50),
  Kcbs_sl NUMERIC(18,5),
  Kcbs_yxq {DATETIME},
  Kcbs_scrq {DATETIME},
  Kcbs_ph VARCHAR(50),
  Kcbs_sccj VARCHAR(200),
  Kcbs_pzwh VARCHAR(100),
  Kcbs_kcid INTEGER,
  Kcbs_ck VARCHAR(20),
  Kcbs_cbj NUMERIC(18,4),
  Kcbs_date {DATETIME},
  Kcbs_czy VARCHAR(50)
);
