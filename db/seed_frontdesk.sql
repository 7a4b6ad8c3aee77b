-- Delivered rows of the front desk and storeroom: root item categories, built-in payment methods, default warehouse

-- The four top-level item categories under the root "YPFL". The system relies
-- on them and never inserts them, and they can be neither renamed nor deleted.
INSERT INTO ProdKind (kinid, kindname, Parent, sign, leve, Remark, SRemark) VALUES ('0000SFXM', '收费项目', 'YPFL', '0', 0, '', '0000SFXM');
INSERT INTO ProdKind (kinid, kindname, Parent, sign, leve, Remark, SRemark) VALUES ('0000XHP', '消耗品', 'YPFL', '0', 0, '', '0000XHP');
INSERT INTO ProdKind (kinid, kindname, Parent, sign, leve, Remark, SRemark) VALUES ('0000XZMR', '洗澡美容', 'YPFL', '0', 0, '', '0000XZMR');
INSERT INTO ProdKind (kinid, kindname, Parent, sign, leve, Remark, SRemark) VALUES ('0000ZSYM', '注射疫苗', 'YPFL', '0', 0, '', '0000ZSYM');

-- Built-in payment methods: cash and the stored-value card, the fixed payments
-- of the checkout. Built in (kept by the data initialisation) and system
-- defaults (neither changed nor deleted, never offered among the configurable
-- checkout slots).
INSERT INTO Fkfs (FKbm, Fkfsmc, fkfspl, Status, Fkfsqy, xtmr, yhfs, yhq, yhk, yz) VALUES ('00', '现金', 1, TRUE, '启用', TRUE, FALSE, FALSE, FALSE, FALSE);
INSERT INTO Fkfs (FKbm, Fkfsmc, fkfspl, Status, Fkfsqy, xtmr, yhfs, yhq, yhk, yz) VALUES ('01', '储值卡', 2, TRUE, '启用', TRUE, FALSE, FALSE, FALSE, FALSE);

-- The default warehouse: receipts and imports store into it, and it cannot be deleted.
INSERT INTO base (code, mc) VALUES ('000', '默认库房');
