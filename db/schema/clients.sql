-- Clients, pets, clinical records and prescriptions, record templates, usage texts, vaccinations and reminders, client levels and discount rules, staff, addresses and appointments

-- Clinical record header, one row per record
CREATE TABLE EMpBLJB (
  BL_id VARCHAR(20) PRIMARY KEY,
  BL_date {DATETIME},
  BL_Empid VARCHAR(20),
  BL_Czy VARCHAR(20),
  BL_Doc VARCHAR(20),
  BL_HS VARCHAR(20),
  BL_KS VARCHAR(20),
  BL_mc VARCHAR(100),
  BL_CZ VARCHAR(10),
  BL_CR VARCHAR(10),
  BL_lrsj {DATETIME},
  BL_ZD VARCHAR(1000),
  BL_Lx VARCHAR(20),
  BL_XH VARCHAR(100),
  BL_SZ VARCHAR(100)
);
CREATE INDEX ix_empbljb_bl_empid ON EMpBLJB(BL_Empid);
CREATE INDEX ix_empbljb_bl_date ON EMpBLJB(BL_date);

-- Clinical record body: complaint, examination, vital signs and the prescription summary
CREATE TABLE EMPBLZS (
  ZS_blid VARCHAR(20) PRIMARY KEY,
  Zs_ZS TEXT,
  Zs_xbs TEXT,
  Zs_tw VARCHAR(50),
  Zs_hx VARCHAR(50),
  Zs_tz VARCHAR(50),
  Zs_xl VARCHAR(50),
  Zs_xy VARCHAR(50),
  Zs_Rz VARCHAR(100),
  Zs_Content TEXT,
  Cf_je NUMERIC(18,2),
  CF_day NUMERIC(18,5),
  CF_nl VARCHAR(20),
  Cf_xb VARCHAR(10),
  CF_sj {DATETIME},
  CF_yz TEXT,
  Zs_Undo INTEGER,
  CF_Bz VARCHAR(255),
  Zs_jws VARCHAR(1000)
);

-- Prescription lines, one row per line of a record
CREATE TABLE EMPCF_Book (
  CF_id {IDENTITY},
  CF_Blid VARCHAR(20),
  CF_xmbm VARCHAR(50),
  CF_xmmc VARCHAR(100),
  CF_xmsl NUMERIC(18,5),
  CF_xmdw VARCHAR(20),
  CF_xmdj NUMERIC(18,4),
  CF_xmyf VARCHAR(1000),
  Cf_Time {DATETIME},
  Cf_ysgh VARCHAR(20),
  Cf_czy VARCHAR(20),
  Cf_lcyl VARCHAR(50),
  CF_Order INTEGER
);
CREATE INDEX ix_empcf_book_cf_blid ON EMPCF_Book(CF_Blid);

-- Stock taken from each batch by a record's prescription
CREATE TABLE Emp_CF_KC (
  CFKCid INTEGER,
  CFDh VARCHAR(20),
  CFsl NUMERIC(18,5),
  Cfxmdw VARCHAR(20),
  Cfxmbm VARCHAR(50),
  Cfxmmc VARCHAR(100),
  Cfkhid VARCHAR(20),
  cfkhxm VARCHAR(100),
  CFUser VARCHAR(20),
  CFzt INTEGER,
  CFzdh VARCHAR(20),
  CFSJ {DATETIME}
);
CREATE INDEX ix_emp_cf_kc_cfdh ON Emp_CF_KC(CFDh);

-- Record template tree: categories and templates
CREATE TABLE Emp_BLlb (
  Code VARCHAR(20) PRIMARY KEY,
  name VARCHAR(100),
  Remark TEXT,
  Leaf INTEGER,
  Parent VARCHAR(20),
  Sign VARCHAR(10)
);
CREATE INDEX ix_emp_bllb_parent ON Emp_BLlb(Parent);

-- Record template texts, one row per template
CREATE TABLE Emp_ZBLlb (
  ZBLid VARCHAR(20) PRIMARY KEY,
  ZBLZs TEXT,
  ZBLJc TEXT,
  ZBLzd VARCHAR(1000),
  ZBLUser VARCHAR(20)
);

-- Short templates for the complaint and examination memos
CREATE TABLE Emp_BLMB (
  BLMBid {IDENTITY},
  BLMBNr VARCHAR(1000),
  BLMBUser VARCHAR(20),
  BLMBlb INTEGER
);

-- Prescription usage texts: folders and usages
CREATE TABLE Emp_CFYf (
  CFYfid {IDENTITY},
  CFYfmc VARCHAR(100),
  CFYfyf VARCHAR(255),
  CFYfparent VARCHAR(20),
  CFYfjp VARCHAR(255),
  CFYflb INTEGER,
  CFYfSJ {DATETIME},
  CFYfCzy VARCHAR(20)
);
CREATE INDEX ix_emp_cfyf_cfyfparent ON Emp_CFYf(CFYfparent);

-- Vaccinations
CREATE TABLE YmZs (
  Zsid VARCHAR(20) PRIMARY KEY,
  Zsbm VARCHAR(50),
  Zsmc VARCHAR(100),
  Zssl NUMERIC(18,5),
  zsdw VARCHAR(20),
  ZsZrid VARCHAR(20),
  zszrmc VARCHAR(100),
  zscw VARCHAR(100),
  zssj {DATETIME},
  zsys VARCHAR(20),
  Zshs VARCHAR(20),
  zsbz VARCHAR(1000),
  Zszt VARCHAR(20)
);
CREATE INDEX ix_ymzs_zszrid ON YmZs(ZsZrid);

-- Service reminders (vaccination and grooming)
CREATE TABLE EMP_Wake (
  Wakeid {IDENTITY},
  Wakedh VARCHAR(20),
  Wakekhid VARCHAR(20),
  Wakemc VARCHAR(100),
  Wakezt BOOLEAN,
  Wakesj {DATETIME},
  Wakeczy VARCHAR(20),
  WakeCjsj {DATETIME},
  WakeRemark VARCHAR(1000),
  Wakelb INTEGER,
  wakezs VARCHAR(50),
  wakemr VARCHAR(1000),
  Wakejssj {DATETIME}
);
CREATE INDEX ix_emp_wake_wakezs ON EMP_Wake(wakezs);
CREATE INDEX ix_emp_wake_wakesj ON EMP_Wake(Wakesj);

-- Clients: card, contact data, level, balance and points
CREATE TABLE Emp_jbzl (
  Empid VARCHAR(20) PRIMARY KEY,
  EmpCard VARCHAR(50) UNIQUE,
  Empcode VARCHAR(50),
  Empname VARCHAR(100),
  EmpSex VARCHAR(10),
  Empdj VARCHAR(20),
  EmpPhone VARCHAR(50),
  Emptel VARCHAR(50),
  Empdz VARCHAR(255),
  Emply VARCHAR(100),
  EmpUser VARCHAR(20),
  Empcjsj {DATETIME},
  Empxgsj {DATETIME},
  Emppym VARCHAR(255),
  Empje NUMERIC(18,2) DEFAULT 0,
  Empjf NUMERIC(18,2) DEFAULT 0,
  Empzje NUMERIC(18,2) DEFAULT 0,
  EmpGz NUMERIC(18,2) DEFAULT 0,
  Empmm VARCHAR(50),
  EmpKJF BOOLEAN,
  Empnl VARCHAR(20),
  Empxfsj {DATETIME},
  Empbz VARCHAR(255),
  EmpRemark VARCHAR(255),
  Empqt VARCHAR(255)
);
CREATE INDEX ix_emp_jbzl_empcode ON Emp_jbzl(Empcode);
CREATE INDEX ix_emp_jbzl_empname ON Emp_jbzl(Empname);
CREATE INDEX ix_emp_jbzl_emppym ON Emp_jbzl(Emppym);
CREATE INDEX ix_emp_jbzl_empphone ON Emp_jbzl(EmpPhone);
CREATE INDEX ix_emp_jbzl_emptel ON Emp_jbzl(Emptel);
CREATE INDEX ix_emp_jbzl_empcjsj ON Emp_jbzl(Empcjsj);

-- Pets of a client
CREATE TABLE Emp_Pet (
  Petkey VARCHAR(20),
  Petname VARCHAR(100),
  PetXB VARCHAR(10),
  PetMs VARCHAR(50),
  PetTz VARCHAR(20),
  PetXX VARCHAR(20),
  Petbz VARCHAR(255),
  PetGms VARCHAR(255)
);
CREATE INDEX ix_emp_pet_petkey ON Emp_Pet(Petkey);

-- Oral chart, one row per client: four cells per finding (upper left, lower left, upper right, lower right) and a name where the finding has one
CREATE TABLE EmpMouth (
  MEid VARCHAR(20) PRIMARY KEY,
  Mqk1_LT VARCHAR(100),
  Mqk1_LB VARCHAR(100),
  Mqk1_RT VARCHAR(100),
  Mqk1_RB VARCHAR(100),
  Mqk2_LT VARCHAR(100),
  Mqk2_LB VARCHAR(100),
  Mqk2_RT VARCHAR(100),
  Mqk2_RB VARCHAR(100),
  Mqk3_LT VARCHAR(100),
  Mqk3_LB VARCHAR(100),
  Mqk3_RT VARCHAR(100),
  Mqk3_RB VARCHAR(100),
  Mqk4_LT VARCHAR(100),
  Mqk4_LB VARCHAR(100),
  Mqk4_RT VARCHAR(100),
  Mqk4_RB VARCHAR(100),
  Mqk5_LT VARCHAR(100),
  Mqk5_LB VARCHAR(100),
  Mqk5_RT VARCHAR(100),
  Mqk5_RB VARCHAR(100),
  MTC_YG_LT VARCHAR(100),
  MTC_YG_LB VARCHAR(100),
  MTC_YG_RT VARCHAR(100),
  MTC_YG_RB VARCHAR(100),
  MTC_QT1_LT VARCHAR(100),
  MTC_QT1_LB VARCHAR(100),
  MTC_QT1_RT VARCHAR(100),
  MTC_QT1_RB VARCHAR(100),
  MTC_QT1_MC VARCHAR(100),
  MTC_QT2_LT VARCHAR(100),
  MTC_QT2_LB VARCHAR(100),
  MTC_QT2_RT VARCHAR(100),
  MTC_QT2_RB VARCHAR(100),
  MTC_QT2_MC VARCHAR(100),
  MQS_XZ_LT VARCHAR(100),
  MQS_XZ_LB VARCHAR(100),
  MQS_XZ_RT VARCHAR(100),
  MQS_XZ_RB VARCHAR(100),
  MQS_QJ_LT VARCHAR(100),
  MQS_QJ_LB VARCHAR(100),
  MQS_QJ_RT VARCHAR(100),
  MQS_QJ_RB VARCHAR(100),
  MQS_QT_LT VARCHAR(100),
  MQS_QT_LB VARCHAR(100),
  MQS_QT_RT VARCHAR(100),
  MQS_QT_RB VARCHAR(100),
  MQS_QT_MC VARCHAR(100),
  MXF_SC_LT VARCHAR(100),
  MXF_SC_LB VARCHAR(100),
  MXF_SC_RT VARCHAR(100),
  MXF_SC_RB VARCHAR(100),
  MXF_ZZ_LT VARCHAR(100),
  MXF_ZZ_LB VARCHAR(100),
  MXF_ZZ_RT VARCHAR(100),
  MXF_ZZ_RB VARCHAR(100),
  MXF_ZZ_MC VARCHAR(100),
  MXF_GG_LT VARCHAR(100),
  MXF_GG_LB VARCHAR(100),
  MXF_GG_RT VARCHAR(100),
  MXF_GG_RB VARCHAR(100),
  MXF_QT_LT VARCHAR(100),
  MXF_QT_LB VARCHAR(100),
  MXF_QT_RT VARCHAR(100),
  MXF_QT_RB VARCHAR(100),
  MXF_QT_MC VARCHAR(100),
  MYQS_LT VARCHAR(100),
  MYQS_LB VARCHAR(100),
  MYQS_RT VARCHAR(100),
  MYQS_RB VARCHAR(100),
  MYQSXF_LT1 VARCHAR(100),
  MYQSXF_LB1 VARCHAR(100),
  MYQSXF_RT1 VARCHAR(100),
  MYQSXF_RB1 VARCHAR(100),
  MYQSXF_MC1 VARCHAR(100),
  MYQSXF_LT2 VARCHAR(100),
  MYQSXF_LB2 VARCHAR(100),
  MYQSXF_RT2 VARCHAR(100),
  MYQSXF_RB2 VARCHAR(100),
  MYQSXF_MC2 VARCHAR(100),
  MYQSXF_LT3 VARCHAR(100),
  MYQSXF_LB3 VARCHAR(100),
  MYQSXF_RT3 VARCHAR(100),
  MYQSXF_RB3 VARCHAR(100),
  MYQSXF_MC3 VARCHAR(100),
  MYL_QT_LT VARCHAR(100),
  MYL_QT_LB VARCHAR(100),
  MYL_QT_RT VARCHAR(100),
  MYL_QT_RB VARCHAR(100),
  MYL_FH_LT VARCHAR(100),
  MYL_FH_LB VARCHAR(100),
  MYL_FH_RT VARCHAR(100),
  MYL_FH_RB VARCHAR(100),
  MYL_XCW_LT VARCHAR(100),
  MYL_XCW_LB VARCHAR(100),
  MYL_XCW_RT VARCHAR(100),
  MYL_XCW_RB VARCHAR(100),
  MYL_XCW_MC VARCHAR(100),
  MYL_WZ_LT VARCHAR(100),
  MYL_WZ_LB VARCHAR(100),
  MYL_WZ_RT VARCHAR(100),
  MYL_WZ_RB VARCHAR(100),
  MYL_WZ_MC VARCHAR(100),
  MYJS_LT1 VARCHAR(100),
  MYJS_LB1 VARCHAR(100),
  MYJS_RT1 VARCHAR(100),
  MYJS_RB1 VARCHAR(100),
  MYJS_LT2 VARCHAR(100),
  MYJS_LB2 VARCHAR(100),
  MYJS_RT2 VARCHAR(100),
  MYJS_RB2 VARCHAR(100),
  MYJS_LT3 VARCHAR(100),
  MYJS_LB3 VARCHAR(100),
  MYJS_RT3 VARCHAR(100),
  MYJS_RB3 VARCHAR(100),
  MYY_LT1 VARCHAR(100),
  MYY_LB1 VARCHAR(100),
  MYY_RT1 VARCHAR(100),
  MYY_RB1 VARCHAR(100),
  MYY_LT2 VARCHAR(100),
  MYY_LB2 VARCHAR(100),
  MYY_RT2 VARCHAR(100),
  MYY_RB2 VARCHAR(100),
  MYY_LT3 VARCHAR(100),
  MYY_LB3 VARCHAR(100),
  MYY_RT3 VARCHAR(100),
  MYY_RB3 VARCHAR(100),
  MYZD_LT1 VARCHAR(100),
  MYZD_LB1 VARCHAR(100),
  MYZD_RT1 VARCHAR(100),
  MYZD_RB1 VARCHAR(100),
  MYZD_LT2 VARCHAR(100),
  MYZD_LB2 VARCHAR(100),
  MYZD_RT2 VARCHAR(100),
  MYZD_RB2 VARCHAR(100),
  MYZD_LT3 VARCHAR(100),
  MYZD_LB3 VARCHAR(100),
  MYZD_RT3 VARCHAR(100),
  MYZD_RB3 VARCHAR(100),
  MYSD_LT1 VARCHAR(100),
  MYSD_LB1 VARCHAR(100),
  MYSD_RT1 VARCHAR(100),
  MYSD_RB1 VARCHAR(100),
  MYSD_LT2 VARCHAR(100),
  MYSD_LB2 VARCHAR(100),
  MYSD_RT2 VARCHAR(100),
  MYSD_RB2 VARCHAR(100),
  MYSD_LT3 VARCHAR(100),
  MYSD_LB3 VARCHAR(100),
  MYSD_RT3 VARCHAR(100),
  MYSD_RB3 VARCHAR(100),
  MQTQK TEXT,
  MPGJY TEXT
);

-- Client levels (VIP) and discount schemes (NORMAL)
CREATE TABLE zkfs (
  zkfsbm VARCHAR(20) PRIMARY KEY,
  zkfsmc VARCHAR(100),
  zkbl NUMERIC(18,5),
  djLb VARCHAR(20),
  Visible INTEGER,
  jzxz BOOLEAN,
  jzmr BOOLEAN,
  zkBeg {DATETIME},
  zkend {DATETIME}
);

-- Item discount rules of a level: a ratio or a member price, at most one per level and item
CREATE TABLE zkmx (
  zkmxcode {IDENTITY},
  zklbbm VARCHAR(20),
  xmcode VARCHAR(50),
  xmbl NUMERIC(18,5),
  xmhyj NUMERIC(18,4),
  xmdzzt VARCHAR(10)
);
CREATE UNIQUE INDEX ix_zkmx_zklbbm_xmcode ON zkmx(zklbbm, xmcode);
CREATE INDEX ix_zkmx_xmcode ON zkmx(xmcode);

-- Staff
CREATE TABLE ygzl (
  yggh VARCHAR(20) PRIMARY KEY,
  ygxm VARCHAR(50),
  ygzw VARCHAR(100),
  ygxb VARCHAR(10),
  ygsr {DATETIME},
  lxdz VARCHAR(255),
  ygphone VARCHAR(50),
  ygtel VARCHAR(50),
  ygxl VARCHAR(100),
  ygjp VARCHAR(255),
  ygbz VARCHAR(1000),
  dqzt VARCHAR(20) DEFAULT '正常',
  ygStatus VARCHAR(20),
  zjr VARCHAR(20),
  zjsj {DATETIME},
  xgr VARCHAR(20),
  xgsj {DATETIME},
  ygzy VARCHAR(100),
  ygks VARCHAR(100)
);
CREATE INDEX ix_ygzl_ygzw ON ygzl(ygzw);
CREATE INDEX ix_ygzl_ygxm ON ygzl(ygxm);

-- Position tree of the staff: a code ends with the codes of all its ancestors
CREATE TABLE Zwjb (
  id {IDENTITY},
  kinid VARCHAR(100) NOT NULL UNIQUE,
  kindname VARCHAR(100),
  Parent VARCHAR(100),
  sign VARCHAR(10),
  leve INTEGER
);
CREATE INDEX ix_zwjb_parent ON Zwjb(Parent);

-- Address parts tree
CREATE TABLE PP_Addres (
  pp_code VARCHAR(20) PRIMARY KEY,
  pp_mc VARCHAR(100),
  PP_Parent VARCHAR(20),
  PP_jp VARCHAR(255)
);
CREATE INDEX ix_pp_addres_pp_parent ON PP_Addres(PP_Parent);

-- Appointments with their reminder time
CREATE TABLE CUs_Meet (
  Meid {IDENTITY},
  Mecounet VARCHAR(1000),
  Meweek VARCHAR(10),
  Mestate BOOLEAN,
  Mesafe VARCHAR(10),
  MeDoc VARCHAR(100),
  Doccode VARCHAR(20),
  Metime {DATETIME},
  MeCreated {DATETIME},
  MeEmpid VARCHAR(20),
  Mename VARCHAR(100),
  Mepym VARCHAR(255),
  waketime {DATETIME},
  tjr VARCHAR(20),
  MeResult VARCHAR(1000)
);
CREATE UNIQUE INDEX ix_cus_meet_meempid_metime ON CUs_Meet(MeEmpid, Metime);
CREATE INDEX ix_cus_meet_waketime ON CUs_Meet(waketime);
CREATE INDEX ix_cus_meet_metime ON CUs_Meet(Metime);
