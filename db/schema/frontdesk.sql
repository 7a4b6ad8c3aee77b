-- Front desk: charge lines, bills, payments, points, handovers, top-ups, count packages, payment methods, cash book, stays, grooming and item categories
--
-- Tlbxf (pending) and lbxf (settled) share one charge-line layout: the same
-- 45 columns in the same order, because rows move between them whole. The
-- per-operator scratch tables ("LS" + operator code) are made from them at
-- run time as temporary tables. The exact column list, in table order:
-- CHARGE_LINE_COLUMNS: Pkid,fth,JZdh,sjdh,lbbm,lbmc,xmbm,xmmc,jp,xsdj,dzbl,dqdj,xsdw,xssl,xfje,Users,xfsj,xfbz,ysgh,xmzs,khbh,khxm,Cwmc,Hsgh,jbsj,jbbc,jzsj,rjxf,xmjp,Kcid,Hsdw,Hssl,Hsbl,Cfid,xmcb,xmck,xfzs,ZSid,xfmr,mrid,JYid,ZYid,xfjc,tdczy,tdyy

-- Pending charge lines: the open bill of each client.
-- A line id is unique among pending lines (two stations drawing one id collide here and retry).
CREATE TABLE Tlbxf (
  Pkid VARCHAR(20) UNIQUE,
  fth VARCHAR(50),
  JZdh VARCHAR(20),
  sjdh VARCHAR(50),
  lbbm VARCHAR(100),
  lbmc VARCHAR(100),
  xmbm VARCHAR(50),
  xmmc VARCHAR(200),
  jp VARCHAR(255),
  xsdj NUMERIC(18,4),
  dzbl NUMERIC(18,5),
  dqdj NUMERIC(18,4),
  xsdw VARCHAR(50),
  xssl NUMERIC(18,5),
  xfje NUMERIC(18,2),
  Users VARCHAR(50),
  xfsj {DATETIME},
  xfbz VARCHAR(255),
  ysgh VARCHAR(50),
  xmzs INTEGER,
  khbh VARCHAR(20),
  khxm VARCHAR(100),
  Cwmc VARCHAR(100),
  Hsgh VARCHAR(50),
  jbsj {DATETIME},
  jbbc VARCHAR(20),
  jzsj {DATETIME},
  rjxf {DATETIME},
  xmjp VARCHAR(255),
  Kcid INTEGER,
  Hsdw VARCHAR(50),
  Hssl NUMERIC(18,5),
  Hsbl NUMERIC(18,5),
  Cfid VARCHAR(50),
  xmcb NUMERIC(18,4),
  xmck VARCHAR(50),
  xfzs VARCHAR(50),
  ZSid VARCHAR(50),
  xfmr VARCHAR(50),
  mrid VARCHAR(50),
  JYid VARCHAR(50),
  ZYid VARCHAR(50),
  xfjc VARCHAR(20),
  tdczy VARCHAR(50),
  tdyy VARCHAR(255)
);
CREATE INDEX ix_tlbxf_khbh ON Tlbxf(khbh);
CREATE INDEX ix_tlbxf_cfid ON Tlbxf(Cfid);

-- Settled charge lines, one bill each. A reversal line repeats the id of the
-- line it reverses, so the line id is not unique here.
CREATE TABLE lbxf (
  Pkid VARCHAR(20),
  fth VARCHAR(50),
  JZdh VARCHAR(20),
  sjdh VARCHAR(50),
  lbbm VARCHAR(100),
  lbmc VARCHAR(100),
  xmbm VARCHAR(50),
  xmmc VARCHAR(200),
  jp VARCHAR(255),
  xsdj NUMERIC(18,4),
  dzbl NUMERIC(18,5),
  dqdj NUMERIC(18,4),
  xsdw VARCHAR(50),
  xssl NUMERIC(18,5),
  xfje NUMERIC(18,2),
  Users VARCHAR(50),
  xfsj {DATETIME},
  xfbz VARCHAR(255),
  ysgh VARCHAR(50),
  xmzs INTEGER,
  khbh VARCHAR(20),
  khxm VARCHAR(100),
  Cwmc VARCHAR(100),
  Hsgh VARCHAR(50),
  jbsj {DATETIME},
  jbbc VARCHAR(20),
  jzsj {DATETIME},
  rjxf {DATETIME},
  xmjp VARCHAR(255),
  Kcid INTEGER,
  Hsdw VARCHAR(50),
  Hssl NUMERIC(18,5),
  Hsbl NUMERIC(18,5),
  Cfid VARCHAR(50),
  xmcb NUMERIC(18,4),
  xmck VARCHAR(50),
  xfzs VARCHAR(50),
  ZSid VARCHAR(50),
  xfmr VARCHAR(50),
  mrid VARCHAR(50),
  JYid VARCHAR(50),
  ZYid VARCHAR(50),
  xfjc VARCHAR(20),
  tdczy VARCHAR(50),
  tdyy VARCHAR(255)
);
CREATE INDEX ix_lbxf_jzdh ON lbxf(JZdh);
CREATE INDEX ix_lbxf_pkid ON lbxf(Pkid);
CREATE INDEX ix_lbxf_khbh ON lbxf(khbh);
CREATE INDEX ix_lbxf_jzsj ON lbxf(jzsj);
CREATE INDEX ix_lbxf_jbbc ON lbxf(jbbc);

-- Bills: one row per settled bill, number "yymmdd" + four digits.
CREATE TABLE Jzzd (
  Zdh VARCHAR(20) PRIMARY KEY,
  zdkhbh VARCHAR(20),
  zdkhxm VARCHAR(100),
  zdxmjp VARCHAR(255),
  Cfdh VARCHAR(50),
  xfje NUMERIC(18,2),
  yhje NUMERIC(18,2),
  zsje NUMERIC(18,2),
  mlje NUMERIC(18,2),
  ysje NUMERIC(18,2),
  ssje NUMERIC(18,2),
  zlje NUMERIC(18,2),
  jzbz VARCHAR(255),
  jzsj {DATETIME},
  Users VARCHAR(50),
  ZKms VARCHAR(255),
  jbsj {DATETIME},
  jbbc VARCHAR(20),
  Blh VARCHAR(50),
  rjsj {DATETIME},
  zdcwmc VARCHAR(100),
  xgms VARCHAR(255),
  xgsj {DATETIME},
  lhsp VARCHAR(100),
  zdfth VARCHAR(50)
);
CREATE INDEX ix_jzzd_jzsj ON Jzzd(jzsj);
CREATE INDEX ix_jzzd_zdkhbh ON Jzzd(zdkhbh);

-- Bill payments: one row per non-zero payment, reversal rows negated.
CREATE TABLE Fkmx (
  Id {IDENTITY},
  fkZdh VARCHAR(20),
  fkcode VARCHAR(100),
  fkmc VARCHAR(50),
  fkje NUMERIC(18,2),
  Fkkhbh VARCHAR(20),
  Fkkhxm VARCHAR(100),
  Fkxmjp VARCHAR(255),
  Created {DATETIME},
  Users VARCHAR(50),
  syd VARCHAR(50),
  symxbm VARCHAR(50),
  jbsj {DATETIME},
  jbbc VARCHAR(20),
  gzCode VARCHAR(20),
  gzxm VARCHAR(100),
  fkrj {DATETIME}
);
CREATE INDEX ix_fkmx_fkzdh ON Fkmx(fkZdh);
CREATE INDEX ix_fkmx_created ON Fkmx(Created);

-- Points entries: one per bill that earned points, one per manual adjustment ("CJ" numbers).
CREATE TABLE jfmx (
  jfid {IDENTITY},
  jfzdh VARCHAR(20) UNIQUE,
  Hyid VARCHAR(20),
  zdjf NUMERIC(18,2),
  Users VARCHAR(50),
  jfsj {DATETIME},
  jfsyd VARCHAR(50),
  jfbm VARCHAR(50),
  jfrj {DATETIME},
  jfjb {DATETIME},
  Jfjbbc VARCHAR(20),
  jfbz VARCHAR(1000)
);
CREATE INDEX ix_jfmx_hyid ON jfmx(Hyid);

-- Per-operator work rows of the count-package booking (checkout and void).
CREATE TABLE TLbxf_Temp (
  Lbxfbm VARCHAR(50),
  Lbxfid VARCHAR(20),
  lbxfsl NUMERIC(18,5),
  lbxfUser VARCHAR(50)
);
CREATE INDEX ix_tlbxf_temp_lbxfuser ON TLbxf_Temp(lbxfUser);

-- Shift handovers: id "yyyymm" + four digits.
CREATE TABLE hbgl (
  Hbid VARCHAR(20) PRIMARY KEY,
  begtime {DATETIME},
  endtime {DATETIME},
  jbgh VARCHAR(50)
);
CREATE INDEX ix_hbgl_jbgh ON hbgl(jbgh);

-- Member card top-ups (prepaid and count): number "CZ" + yymmdd + four digits.
CREATE TABLE EMP_Cz (
  Czdh VARCHAR(20) PRIMARY KEY,
  CzHyId VARCHAR(20),
  Czssje NUMERIC(18,2),
  Czczje NUMERIC(18,2),
  CzCreated {DATETIME},
  CzUser VARCHAR(50),
  CzRemark VARCHAR(50),
  Czbm VARCHAR(50),
  CZsyd VARCHAR(50),
  Czrjsj {DATETIME},
  Czjbsj {DATETIME},
  Czjbbc VARCHAR(20),
  CZfs VARCHAR(50)
);
CREATE INDEX ix_emp_cz_czhyid ON EMP_Cz(CzHyId);
CREATE INDEX ix_emp_cz_czcreated ON EMP_Cz(CzCreated);

-- Count packages: uses left per client and counted item.
CREATE TABLE Emp_JcXm (
  JcXmid {IDENTITY},
  JcXmbm VARCHAR(50),
  JcXmmc VARCHAR(200),
  JcXmcm NUMERIC(18,5),
  Jckhid VARCHAR(20)
);
CREATE INDEX ix_emp_jcxm_jckhid ON Emp_JcXm(Jckhid);

-- Payment methods. Payments refer to a method by its name.
CREATE TABLE Fkfs (
  FKbm VARCHAR(20) PRIMARY KEY,
  Fkfsmc VARCHAR(50),
  fkfspl INTEGER,
  Status BOOLEAN,
  Fkfsqy VARCHAR(10),
  xtmr BOOLEAN,
  cjr VARCHAR(50),
  cjsj {DATETIME},
  xgr VARCHAR(50),
  xgsj {DATETIME},
  yhfs BOOLEAN,
  yhq BOOLEAN,
  yhk BOOLEAN,
  yz BOOLEAN
);

-- Cash book: other income (kind "+") and expense (kind "-").
CREATE TABLE IODetail (
  code VARCHAR(20) PRIMARY KEY,
  name VARCHAR(100),
  created {DATETIME},
  reamark VARCHAR(255),
  jsr VARCHAR(50),
  je NUMERIC(18,2),
  kind VARCHAR(1)
);
CREATE INDEX ix_iodetail_created ON IODetail(created);

-- Work table of the per-item business statistics, emptied on every run.
CREATE TABLE Bb_yytj (
  code VARCHAR(50),
  mc VARCHAR(200),
  dj NUMERIC(18,4),
  dw VARCHAR(50),
  jp VARCHAR(255),
  sl NUMERIC(18,5),
  sr NUMERIC(18,2),
  cb NUMERIC(18,2),
  lr NUMERIC(18,2),
  bysl NUMERIC(18,5),
  byje NUMERIC(18,2),
  bssl NUMERIC(18,5),
  bsje NUMERIC(18,2),
  kcsl NUMERIC(18,5),
  kcje NUMERIC(18,2),
  jhsl NUMERIC(18,5),
  jhje NUMERIC(18,2),
  thsl NUMERIC(18,5),
  thje NUMERIC(18,2),
  qckc NUMERIC(18,5),
  qcje NUMERIC(18,2),
  kcbssl NUMERIC(18,5),
  kcbsje NUMERIC(18,2)
);

-- Hospital stays.
CREATE TABLE EMP_ZY (
  ZYid {IDENTITY},
  ZYdh VARCHAR(50) UNIQUE,
  zykhid VARCHAR(20),
  Zymc VARCHAR(100),
  zyzt VARCHAR(20),
  Zysj {DATETIME},
  Zyczy VARCHAR(50),
  zyFee VARCHAR(100),
  zylksj {DATETIME},
  zyRemark VARCHAR(1000),
  zyjssj {DATETIME},
  zyts INTEGER,
  cyczy VARCHAR(50)
);
CREATE INDEX ix_emp_zy_zykhid ON EMP_ZY(zykhid);

-- Boarding.
CREATE TABLE EMP_JY (
  JYid {IDENTITY},
  JYdh VARCHAR(50) UNIQUE,
  JYkhid VARCHAR(20),
  JYmc VARCHAR(100),
  JYzt VARCHAR(20),
  JYsj {DATETIME},
  JYczy VARCHAR(50),
  JYFee VARCHAR(100),
  JYlksj {DATETIME},
  JYRemark VARCHAR(1000),
  JYjssj {DATETIME},
  JYts INTEGER,
  lkczy VARCHAR(50),
  cyczy VARCHAR(50)
);
CREATE INDEX ix_emp_jy_jykhid ON EMP_JY(JYkhid);

-- Hospital stay fee standards.
CREATE TABLE Xt_zybz (
  bzbh VARCHAR(20) UNIQUE,
  bzmc VARCHAR(100) UNIQUE,
  bzDj NUMERIC(18,2),
  bzdw VARCHAR(20),
  bzcj {DATETIME},
  bzczy VARCHAR(50),
  xgsj {DATETIME},
  xgczy VARCHAR(50)
);

-- Boarding fee standards.
CREATE TABLE Xt_CWjy (
  jybh VARCHAR(20) UNIQUE,
  jymc VARCHAR(100) UNIQUE,
  jyDj NUMERIC(18,2),
  jydw VARCHAR(20),
  jycj {DATETIME},
  jyczy VARCHAR(50),
  Jybz VARCHAR(1000),
  JYGlbm VARCHAR(50),
  JYGlmc VARCHAR(200),
  xgsj {DATETIME},
  xgczy VARCHAR(50)
);

-- Bathing and grooming jobs: id "yyyymmdd" + four digits.
CREATE TABLE Xzmr (
  Mrid VARCHAR(20) PRIMARY KEY,
  Mrbm VARCHAR(50),
  Mrmc VARCHAR(200),
  Mrsl NUMERIC(18,5),
  Mrdw VARCHAR(50),
  MrZrid VARCHAR(20),
  Mrzrmc VARCHAR(100),
  Mrcw VARCHAR(100),
  Mrsj {DATETIME},
  Mrys VARCHAR(50),
  Mrbz VARCHAR(1000),
  Mrzt VARCHAR(20),
  Mrhs VARCHAR(50)
);
CREATE INDEX ix_xzmr_mrzrid ON Xzmr(MrZrid);

-- Item categories: a tree under the root "YPFL", which has no row of its own.
-- A code is a four-digit number followed by the parent's code.
CREATE TABLE ProdKind (
  id {IDENTITY},
  kinid VARCHAR(100) UNIQUE,
  kindname VARCHAR(100),
  Parent VARCHAR(100),
  sign VARCHAR(10),
  leve INTEGER,
  Remark VARCHAR(100),
  SRemark VARCHAR(100)
);
CREATE INDEX ix_prodkind_parent ON ProdKind(Parent);
