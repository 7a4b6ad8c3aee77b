-- Rows the database is delivered with (application core, clients and staff)

-- Schema version
INSERT INTO ver (ver1) VALUES ('1.0');

-- Charge-line counter: an empty code, so the first id of a day is the date followed by 00000
INSERT INTO LbOrder (lb, code) VALUES ('ZJXF', '');

-- The super user with an empty password (stored as its salted hash)
INSERT INTO Users (user_bh, user_mc, user_ztmc, user_pass) VALUES ('Admin', '超级用户', '可用', '$argon2id$v=19$m=65536,t=2,p=1$SVaOh3kIPgbrpuanr7GtsA$4wf/TcG1vYjhsyGPNcBfE5IOm+RZTlOKSewVxVGFG2g');

-- Every right for the super user
INSERT INTO UserQx (Usercode, QT_TJKH, QT_TJYP, QT_SCYP, QT_SFJZ, QT_QX, KH_TJ, KH_XG, KH_SC, KH_LRBL,
  CX_CSMX, CX_FKFS, CX_JZD, JC_XMZL, JC_ZKFS, JC_YGZL, JC_FKFS, JC_YHSZ, JC_ZDSZ, WH_IP, WH_CS, WH_SJ, WH_ZD,
  KH_yy, KF_JH, KF_JHCX, KF_BS, KF_BSCX, KF_PD, KF_PDCX, KF_DB, KF_DBCX, KF_KC, KF_KCBJ, KF_YXQ, KF_CK,
  KF_GHS, KF_LY, KF_LYCX, KF_KCPHB, JKTJ, XtGG, KH_JC, KH_yfk, KH_CJJF, CX_CZD)
VALUES ('Admin', TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE,
  TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE,
  TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE,
  TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE);

-- The default station "000": every menu group, receipts on 58 mm paper shown in the preview first, no cash drawer
INSERT INTO Syd (syd_bm, SYD_MC, SYD_XTMR, syd_QTGL, SYD_KH, SYD_BB, SYD_SJWH, SYD_XTCS,
  SYD_DYJ, SYD_DYJMC, SYD_DYFM, SYD_DYFS, SYD_Box, SYD_BT1, SYD_BT2, SYD_WZ1, SYD_WZ2, SYD_ZJDY)
VALUES ('000', '默认收银点', TRUE, TRUE, TRUE, TRUE, TRUE, TRUE,
  TRUE, '', '58', 1, FALSE, '', '', '', '', TRUE);

-- System default staff positions: doctors are found by "JS" in the position code, nurses and service staff by "FW"
INSERT INTO Zwjb (kinid, kindname, Parent, sign, leve) VALUES ('JSZWJB', '医师', 'ZWJB', '0', 0);
INSERT INTO Zwjb (kinid, kindname, Parent, sign, leve) VALUES ('FWZWJB', '护士', 'ZWJB', '0', 0);
