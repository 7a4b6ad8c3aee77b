-- Application core: line counter, operation log, operators and rights, parameters, stations, dictionaries and the schema version

-- Counters by kind: the last charge-line id issued ("ZJXF")
CREATE TABLE LbOrder (
  lb VARCHAR(20) PRIMARY KEY,
  code VARCHAR(20)
);

-- Operation log, one row per logged action
CREATE TABLE xtrz (
  xtrz_Czy VARCHAR(20),
  xtrz_sj {DATETIME},
  xtrz_nr VARCHAR(1000),
  xtrz_lb VARCHAR(20)
);

-- Operators: user_pass holds a salted Argon2id hash string, NULL until a password is set
CREATE TABLE Users (
  user_bh VARCHAR(20) PRIMARY KEY,
  user_mc VARCHAR(50),
  user_ztmc VARCHAR(20),
  user_pass VARCHAR(128)
);

-- Rights of each operator, one row per operator, rewritten whole
CREATE TABLE UserQx (
  Usercode VARCHAR(20) PRIMARY KEY,
  QT_TJKH BOOLEAN,
  QT_TJYP BOOLEAN,
  QT_SCYP BOOLEAN,
  QT_SFJZ BOOLEAN,
  QT_QX BOOLEAN,
  KH_TJ BOOLEAN,
  KH_XG BOOLEAN,
  KH_SC BOOLEAN,
  KH_LRBL BOOLEAN,
  CX_CSMX BOOLEAN,
  CX_FKFS BOOLEAN,
  CX_JZD BOOLEAN,
  JC_XMZL BOOLEAN,
  JC_ZKFS BOOLEAN,
  JC_YGZL BOOLEAN,
  JC_FKFS BOOLEAN,
  JC_YHSZ BOOLEAN,
  JC_ZDSZ BOOLEAN,
  WH_IP BOOLEAN,
  WH_CS BOOLEAN,
  WH_SJ BOOLEAN,
  WH_ZD BOOLEAN,
  KH_yy BOOLEAN,
  KF_JH BOOLEAN,
  KF_JHCX BOOLEAN,
  KF_BS BOOLEAN,
  KF_BSCX BOOLEAN,
  KF_PD BOOLEAN,
  KF_PDCX BOOLEAN,
  KF_DB BOOLEAN,
  KF_DBCX BOOLEAN,
  KF_KC BOOLEAN,
  KF_KCBJ BOOLEAN,
  KF_YXQ BOOLEAN,
  KF_CK BOOLEAN,
  KF_GHS BOOLEAN,
  KF_LY BOOLEAN,
  KF_LYCX BOOLEAN,
  KF_KCPHB BOOLEAN,
  JKTJ BOOLEAN,
  XtGG BOOLEAN,
  KH_JC BOOLEAN,
  KH_yfk BOOLEAN,
  KH_CJJF BOOLEAN,
  CX_CZD BOOLEAN
);

-- Discount plans an operator may grant
CREATE TABLE ZKQx (
  ZKgh VARCHAR(20),
  ZKbm VARCHAR(20),
  zkmc VARCHAR(100)
);
CREATE INDEX ix_zkqx_zkgh ON ZKQx(ZKgh);

-- System parameters shared by every workstation, one row per code
CREATE TABLE xtcs (
  code VARCHAR(50) PRIMARY KEY,
  Bitvalue BOOLEAN,
  Intvalue INTEGER,
  Intvalue1 INTEGER,
  Zmvalue VARCHAR(50),
  Zmvalue1 VARCHAR(50)
);

-- Workstations: menu groups and receipt printing
CREATE TABLE Syd (
  syd_bm VARCHAR(20) PRIMARY KEY,
  SYD_MC VARCHAR(100),
  SYD_XTMR BOOLEAN,
  syd_QTGL BOOLEAN,
  SYD_KH BOOLEAN,
  SYD_BB BOOLEAN,
  SYD_SJWH BOOLEAN,
  SYD_XTCS BOOLEAN,
  SYD_DYJ BOOLEAN,
  SYD_DYJMC VARCHAR(255),
  SYD_DYFM VARCHAR(20),
  SYD_DYFS INTEGER,
  SYD_Box BOOLEAN,
  SYD_BT1 VARCHAR(255),
  SYD_BT2 VARCHAR(255),
  SYD_WZ1 VARCHAR(255),
  SYD_WZ2 VARCHAR(255),
  SYD_ZJDY BOOLEAN
);

-- Dictionary entries grouped by kind
CREATE TABLE Info_ZD (
  ZD_Code {IDENTITY},
  ZD_Kind VARCHAR(20),
  ZD_name VARCHAR(100)
);
CREATE UNIQUE INDEX ix_info_zd_zd_kind_zd_name ON Info_ZD(ZD_Kind, ZD_name);

-- Schema version, one row
CREATE TABLE ver (
  ver1 VARCHAR(10)
);
