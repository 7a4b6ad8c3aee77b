-- Saves that a desk runs many times a day, as routines of the PostgreSQL server: each runs in
-- one round trip instead of one per statement. They take the same locks in the same order as
-- the desk's own statements on the embedded engine, and refuse by raising SQLSTATE QV001 with
-- the message "refused:<reason>:<value>", which rolls the whole save back.
--
-- Each routine has a twin in C++, the same rule as the desk's own statements that the embedded
-- engine runs; a change to one is a change to the other. tests/frontdesk/tst_routinetwins runs
-- both forms of each on one server (db::runSavesInProcess) and compares every row they leave.

-- A pending charge line: the item with its category, a free line id from the counter row,
-- the client held against a delete, the count package checked, the line written, the item's
-- use counted and its batch taken from. Returns the new line's id.
-- Twin: ChargeLines::addLine in model/ChargeLines.cpp, drawing its id by TFdm::NextLineId
-- (core/Pdm.cpp) and chargeline::freeLineId (model/ChargeLine.cpp).
CREATE OR REPLACE FUNCTION chargeline_add(p_prefix VARCHAR, p_counter VARCHAR, p_item VARCHAR,
    p_client VARCHAR, p_walkin BOOLEAN, p_count BOOLEAN, p_qty NUMERIC, p_batch INTEGER, p_hssl NUMERIC,
    p_fth VARCHAR, p_sjdh VARCHAR, p_xsdj NUMERIC, p_dzbl NUMERIC, p_dqdj NUMERIC, p_xsdw VARCHAR,
    p_xfje NUMERIC, p_users VARCHAR, p_ysgh VARCHAR, p_khxm VARCHAR, p_hsgh VARCHAR, p_hsdw VARCHAR,
    p_hsbl NUMERIC, p_cwmc VARCHAR, p_xfjc VARCHAR)
RETURNS VARCHAR LANGUAGE plpgsql AS $$
DECLARE
    it RECORD;
    v_id VARCHAR;
    v_max VARCHAR;
    v_next VARCHAR;
    v_left NUMERIC;
    v_rows INTEGER;
    v_len INTEGER := LENGTH(p_prefix);
BEGIN
    SELECT p.Skinid, k.kindname, p.Proid, p.name, p.brife INTO it FROM product p
        LEFT JOIN ProdKind k ON k.kinid=p.Skinid WHERE p.Proid=p_item;
    IF NOT FOUND THEN
        RAISE EXCEPTION USING ERRCODE='QV001', MESSAGE='refused:add_failed:';
    END IF;
    -- The line counter first (level 1), made on the first draw.
    UPDATE LbOrder SET code=code WHERE lb=p_counter;
    IF NOT FOUND THEN
        INSERT INTO LbOrder(lb, code) VALUES(p_counter, NULL) ON CONFLICT (lb) DO NOTHING;
        UPDATE LbOrder SET code=code WHERE lb=p_counter;
    END IF;
    -- Line ids until one that no pending or settled line carries (chargeline::freeLineId). Only
    -- the counter's own row counts: the other rows of LbOrder keep codes of their own, which may
    -- carry the same date (TFdm::NextLineId in core/Pdm.cpp).
    FOR guard IN 1..1000 LOOP
        SELECT c INTO v_max FROM (SELECT BTRIM(code) AS c FROM LbOrder WHERE lb=p_counter) m
            WHERE SUBSTR(c,1,v_len)=p_prefix AND LENGTH(c)>v_len AND LTRIM(SUBSTR(c,v_len+1),'0123456789')='';
        IF v_max IS NULL THEN
            v_id := p_prefix || '00000';
        ELSE
            v_next := (SUBSTR(v_max, v_len+1)::BIGINT + 1)::TEXT;
            v_id := p_prefix || CASE WHEN LENGTH(v_next) >= 5 THEN v_next ELSE LPAD(v_next, 5, '0') END;
        END IF;
        UPDATE LbOrder SET code=v_id WHERE lb=p_counter;
        EXIT WHEN NOT EXISTS (SELECT 1 FROM Tlbxf WHERE Pkid=v_id) AND NOT EXISTS (SELECT 1 FROM lbxf WHERE Pkid=v_id);
        v_id := NULL;
    END LOOP;
    IF v_id IS NULL THEN
        RAISE EXCEPTION USING ERRCODE='QV001', MESSAGE='refused:add_failed:';
    END IF;
    -- The client stays until the line is written (level 2); the walk-in client has no row.
    IF NOT p_walkin THEN
        PERFORM 1 FROM Emp_jbzl WHERE Empid=BTRIM(p_client) FOR KEY SHARE;
        IF NOT FOUND THEN
            RAISE EXCEPTION USING ERRCODE='QV001', MESSAGE='refused:no_client:';
        END IF;
    END IF;
    IF p_count THEN
        PERFORM 1 FROM Emp_JcXm WHERE Jckhid=p_client AND JcXmbm=p_item ORDER BY JcXmid FOR UPDATE;
        SELECT COALESCE(SUM(JcXmcm),0) INTO v_left FROM Emp_JcXm WHERE Jckhid=p_client AND JcXmbm=p_item;
        v_left := ROUND(v_left - (SELECT COALESCE(SUM(xssl),0) FROM Tlbxf
                                  WHERE khbh=p_client AND xmbm=p_item AND xfjc=p_xfjc), 5);
        IF v_left < p_qty THEN
            RAISE EXCEPTION USING ERRCODE='QV001', MESSAGE='refused:count_short:' || v_left::TEXT;
        END IF;
    END IF;
    INSERT INTO Tlbxf(Pkid,fth,sjdh,lbbm,lbmc,xmbm,xmmc,jp,xsdj,dzbl,dqdj,xsdw,xssl,xfje,Users,xfsj,xfbz,ysgh,khbh,
        khxm,Hsgh,jbsj,jbbc,jzsj,rjxf,xmjp,Kcid,Hssl,Hsdw,Hsbl,Cwmc,xfzs,xfmr,xmzs,xfjc)
    VALUES(v_id,p_fth,p_sjdh,it.Skinid,it.kindname,it.Proid,it.name,it.brife,p_xsdj,p_dzbl,p_dqdj,p_xsdw,p_qty,p_xfje,
        p_users,LOCALTIMESTAMP(0),'*',p_ysgh,p_client,p_khxm,p_hsgh,LOCALTIMESTAMP(0),'*',LOCALTIMESTAMP(0),
        LOCALTIMESTAMP(0),'*',p_batch,p_hssl,p_hsdw,p_hsbl,p_cwmc,'*','*',0,p_xfjc);
    -- The item, then its batch (level 3); the batch may go below zero but must be the item's.
    UPDATE product SET Usesl=COALESCE(Usesl,0)+1 WHERE Proid=p_item;
    IF p_batch <> -1 THEN
        UPDATE kcmx SET kc=ROUND(kc-p_hssl,5) WHERE kcid=p_batch AND bh=p_item;
        GET DIAGNOSTICS v_rows = ROW_COUNT;
        IF v_rows <> 1 THEN
            RAISE EXCEPTION USING ERRCODE='QV001', MESSAGE='refused:no_stock:';
        END IF;
    END IF;
    RETURN v_id;
END
$$;

-- A checkout opened: the scratch table made when the connection has none yet and emptied, the
-- client's pending lines copied into it (of the walk-in client only those of the desk p_desk,
-- which is NULL for any other client), and the copied lines returned in line order, each with
-- the rule of the client's level for its item (NULLs when the client has no level or the item
-- no rule; the level and the item make a rule's key). The columns carry the names of the
-- tables they come from.
-- Twin: Checkout::open with copyPending in frontdesk/Checkout.cpp (chargeline::pendingToScratch,
-- levels::rulesFor).
CREATE OR REPLACE FUNCTION checkout_open(p_scratch VARCHAR, p_columns VARCHAR, p_client VARCHAR, p_desk VARCHAR)
RETURNS TABLE(Pkid VARCHAR, xmbm VARCHAR, xfjc VARCHAR, xsdj NUMERIC, xssl NUMERIC, xfje NUMERIC, Hsbl NUMERIC,
    zkmxcode BIGINT, xmbl NUMERIC, xmhyj NUMERIC, xmdzzt VARCHAR)
LANGUAGE plpgsql AS $$
#variable_conflict use_column
DECLARE
    v_level VARCHAR;
BEGIN
    IF p_scratch !~ '^[A-Za-z0-9_]+$' OR p_columns !~ '^[A-Za-z0-9_,]+$' THEN
        RAISE EXCEPTION 'bad table or column name';
    END IF;
    EXECUTE format('CREATE TEMP TABLE IF NOT EXISTS %s (LIKE Tlbxf INCLUDING DEFAULTS)', p_scratch);
    EXECUTE format('DELETE FROM %s', p_scratch);
    EXECUTE format('INSERT INTO %1$s(%2$s) SELECT %2$s FROM Tlbxf WHERE khbh=$1 AND ($2 IS NULL OR Users=$2)',
                   p_scratch, p_columns)
        USING p_client, p_desk;
    SELECT COALESCE(BTRIM(e.Empdj), '') INTO v_level FROM Emp_jbzl e WHERE e.Empid=p_client;
    RETURN QUERY EXECUTE format('SELECT s.Pkid, s.xmbm, s.xfjc, s.xsdj, s.xssl, s.xfje, s.Hsbl,'
                                ' CAST(z.zkmxcode AS BIGINT), z.xmbl, z.xmhyj, z.xmdzzt FROM %s s'
                                ' LEFT JOIN LATERAL (SELECT r.zkmxcode, r.xmbl, r.xmhyj, r.xmdzzt FROM zkmx r'
                                ' WHERE $1 <> '''' AND r.zklbbm=$1 AND r.xmcode=BTRIM(s.xmbm)'
                                ' ORDER BY r.zkmxcode LIMIT 1) z ON TRUE ORDER BY s.Pkid', p_scratch)
        USING COALESCE(v_level, '');
END
$$;

-- A checkout's bill: the bill number drawn and the clock read, the client's row held and its
-- balance read, the lines copied into the scratch table taken off the pending lines and moved,
-- stamped with the bill, to the settled lines, the count packages' uses taken, the bill and its
-- payments written, the card's share taken off the balance (a share beyond it logged), and the
-- points booked for a client who earns them.
-- Twin: Checkout::settle in frontdesk/Checkout.cpp, step by step: drawBill (TFdm::NextCode),
-- lockClientForUpdate, moveLines, takeUses, writeBill, takePayments, bookPoints; the log text is
-- kOverdraftLogText there, handed in as p_logformat.
CREATE OR REPLACE FUNCTION checkout_settle(p_prefix VARCHAR, p_scratch VARCHAR, p_columns VARCHAR, p_ids VARCHAR,
    p_client VARCHAR, p_khxm VARCHAR, p_walkin BOOLEAN, p_confirmed BOOLEAN, p_card NUMERIC, p_m1 NUMERIC,
    p_m2 NUMERIC, p_m3 NUMERIC, p_n1 VARCHAR, p_n2 VARCHAR, p_n3 VARCHAR, p_cash NUMERIC, p_tendered NUMERIC,
    p_total NUMERIC, p_discount NUMERIC, p_rounding NUMERIC, p_due NUMERIC, p_pinyin VARCHAR, p_users VARCHAR,
    p_station VARCHAR, p_doctor VARCHAR, p_points BIGINT, p_kind VARCHAR, p_cardname VARCHAR, p_cashname VARCHAR,
    p_reason VARCHAR, p_logkind VARCHAR, p_logformat VARCHAR)
RETURNS TABLE(bill_no VARCHAR, bill_time TIMESTAMP, balance NUMERIC, earns_points BOOLEAN, points_booked BIGINT)
LANGUAGE plpgsql AS $$
DECLARE
    v_len INTEGER := LENGTH(p_prefix);
    v_max VARCHAR;
    v_next VARCHAR;
    v_found BOOLEAN;
    v_points NUMERIC;
    v_ids VARCHAR[];
    v_copied VARCHAR[];
    v_rows INTEGER;
    v_count INTEGER;
    v_names VARCHAR[] := ARRAY[p_n1, p_n2, p_n3];
    v_amounts NUMERIC[] := ARRAY[p_m1, p_m2, p_m3];
BEGIN
    IF p_scratch !~ '^[A-Za-z0-9_]+$' OR p_columns !~ '^[A-Za-z0-9_,]+$' THEN
        RAISE EXCEPTION 'bad table or column name';
    END IF;
    v_ids := CASE WHEN p_ids = '' THEN ARRAY[]::VARCHAR[] ELSE string_to_array(p_ids, chr(31)) END;
    v_count := COALESCE(array_length(v_ids, 1), 0);
    balance := 0;
    earns_points := FALSE;
    points_booked := 0;
    -- The bill number from the bills' counter row (level 1), which remembers the highest drawn.
    UPDATE LbOrder SET code=code WHERE lb='jzzd';
    IF NOT FOUND THEN
        INSERT INTO LbOrder(lb, code) VALUES('jzzd', NULL) ON CONFLICT (lb) DO NOTHING;
        UPDATE LbOrder SET code=code WHERE lb='jzzd';
    END IF;
    SELECT c INTO v_max FROM (
        SELECT c FROM (SELECT Zdh AS c FROM Jzzd WHERE Zdh>=p_prefix AND SUBSTR(Zdh,1,v_len)=p_prefix
            AND LENGTH(Zdh)>v_len AND LTRIM(SUBSTR(Zdh,v_len+1),'0123456789')=''
            ORDER BY LENGTH(Zdh) DESC, Zdh DESC LIMIT 1) m
        UNION ALL SELECT BTRIM(code) FROM LbOrder WHERE lb='jzzd') u
    WHERE SUBSTR(c,1,v_len)=p_prefix AND LENGTH(c)>v_len AND LTRIM(SUBSTR(c,v_len+1),'0123456789')=''
    ORDER BY LENGTH(c) DESC, c DESC LIMIT 1;
    IF v_max IS NULL THEN
        bill_no := p_prefix || '0000';
    ELSE
        v_next := (SUBSTR(v_max, v_len+1)::BIGINT + 1)::TEXT;
        bill_no := p_prefix || CASE WHEN LENGTH(v_next) >= 4 THEN v_next ELSE LPAD(v_next, 4, '0') END;
    END IF;
    IF LENGTH(bill_no) <= 20 THEN
        UPDATE LbOrder SET code=bill_no WHERE lb='jzzd';
    END IF;
    bill_time := LOCALTIMESTAMP(0);
    -- The client's row, held for the rest of the bill (level 2).
    IF NOT p_walkin THEN
        SELECT COALESCE(Empje,0), COALESCE(EmpKJF, FALSE), COALESCE(Empjf,0), TRUE
            INTO balance, earns_points, v_points, v_found
            FROM Emp_jbzl WHERE Empid=p_client FOR UPDATE;
        IF v_found IS NULL THEN
            RAISE EXCEPTION USING ERRCODE='QV001', MESSAGE='refused:no_client:';
        END IF;
        -- A balance beyond the largest amount (Money::kMaxCents) is no amount to compare or debit.
        IF ABS(balance) > 9999999999999.99 THEN
            RAISE EXCEPTION USING ERRCODE='QV001', MESSAGE='refused:balance_range:';
        END IF;
        -- Nor is a balance or points total the bill would take beyond it (rangeRefusal).
        IF ABS(balance - p_card) > 9999999999999.99 THEN
            RAISE EXCEPTION USING ERRCODE='QV001', MESSAGE='refused:card_range:';
        END IF;
        IF earns_points AND p_points <> 0 AND ABS(v_points + p_points) > 9999999999999.99 THEN
            RAISE EXCEPTION USING ERRCODE='QV001', MESSAGE='refused:points_range:';
        END IF;
        IF p_card > balance AND p_card > 0 AND NOT p_confirmed THEN
            RAISE EXCEPTION USING ERRCODE='QV001', MESSAGE='refused:overdraft:' || balance::TEXT;
        END IF;
    END IF;
    -- The scratch table still holds exactly the lines copied when the checkout opened.
    EXECUTE format('SELECT ARRAY(SELECT BTRIM(Pkid) FROM %s ORDER BY 1)', p_scratch) INTO v_copied;
    IF v_copied IS DISTINCT FROM ARRAY(SELECT x FROM unnest(v_ids) x ORDER BY 1) THEN
        RAISE EXCEPTION USING ERRCODE='QV001', MESSAGE='refused:lines_changed:';
    END IF;
    EXECUTE format('DELETE FROM Tlbxf WHERE EXISTS (SELECT 1 FROM %s s WHERE s.Pkid=Tlbxf.Pkid'
                   ' AND s.khbh=Tlbxf.khbh AND s.xmbm=Tlbxf.xmbm AND s.xssl=Tlbxf.xssl'
                   ' AND s.xsdj=Tlbxf.xsdj AND COALESCE(s.xfjc,'''')=COALESCE(Tlbxf.xfjc,''''))', p_scratch);
    GET DIAGNOSTICS v_rows = ROW_COUNT;
    IF v_rows <> v_count THEN
        RAISE EXCEPTION USING ERRCODE='QV001', MESSAGE='refused:lines_changed:';
    END IF;
    EXECUTE format('UPDATE %s SET JZdh=$1, rjxf=$2, jzsj=$2, jbsj=$2, jbbc=$3, xmjp=$4, khbh=$5, khxm=$6', p_scratch)
        USING bill_no, bill_time, '', p_pinyin, p_client, p_khxm;
    EXECUTE format('INSERT INTO lbxf(%s) SELECT %s FROM %s', p_columns, p_columns, p_scratch);
    GET DIAGNOSTICS v_rows = ROW_COUNT;
    IF v_rows <> v_count THEN
        RAISE EXCEPTION USING ERRCODE='QV001', MESSAGE='refused:failed:';
    END IF;
    -- Count packages: each item's uses less the bill's count lines of it, on one package row.
    DELETE FROM TLbxf_Temp WHERE lbxfUser=p_users;
    EXECUTE format('INSERT INTO TLbxf_Temp(Lbxfbm,Lbxfid,lbxfsl,lbxfUser) SELECT xmbm, khbh, SUM(xssl),'
                   ' CAST($1 AS VARCHAR(50)) FROM %s WHERE xfjc=$2 GROUP BY xmbm, khbh', p_scratch)
        USING p_users, p_kind;
    EXECUTE format('UPDATE Emp_JcXm SET JcXmcm=ROUND(COALESCE(JcXmcm,0)-(SELECT SUM(s.xssl) FROM %1$s s'
                   ' WHERE s.xfjc=$1 AND s.xmbm=Emp_JcXm.JcXmbm),5)'
                   ' WHERE JcXmid IN (SELECT MIN(e.JcXmid) FROM Emp_JcXm e WHERE e.Jckhid=$2'
                   ' AND e.JcXmbm IN (SELECT s2.xmbm FROM %1$s s2 WHERE s2.xfjc=$1) GROUP BY e.JcXmbm)', p_scratch)
        USING p_kind, p_client;
    INSERT INTO Jzzd(Zdh,zdkhbh,zdkhxm,zdxmjp,Cfdh,xfje,yhje,zsje,mlje,ysje,ssje,zlje,jzbz,jzsj,Users,ZKms,jbsj,jbbc,
        Blh,rjsj,zdcwmc)
    VALUES(bill_no,p_client,p_khxm,p_pinyin,'',p_total,p_discount,0,p_rounding,p_due,p_tendered,p_tendered-p_cash,'',
        bill_time,p_users,'',bill_time,'*','',bill_time,p_doctor);
    -- The payments, card first and cash last.
    IF NOT p_walkin AND p_card <> 0 THEN
        INSERT INTO Fkmx(fkZdh,fkcode,fkmc,fkje,Fkkhbh,Fkkhxm,Fkxmjp,Created,Users,syd,symxbm,jbsj,jbbc,gzCode,gzxm)
        VALUES(bill_no,'',p_cardname,p_card,p_client,p_khxm,p_pinyin,bill_time,p_users,p_station,'*',bill_time,'*',
            p_client,p_khxm);
        UPDATE Emp_jbzl SET Empxfsj=date_trunc('day', bill_time), Empje=ROUND(COALESCE(Empje,0)-p_card,2)
            WHERE Empid=p_client;
        GET DIAGNOSTICS v_rows = ROW_COUNT;
        IF v_rows <> 1 THEN
            RAISE EXCEPTION USING ERRCODE='QV001', MESSAGE='refused:no_client:';
        END IF;
        IF p_card > balance THEN
            INSERT INTO xtrz(xtrz_Czy,xtrz_sj,xtrz_nr,xtrz_lb)
            -- Amounts in the "0.00" form of Money::toString, a NULL balance read as 0.00.
            VALUES(p_users, bill_time, format(p_logformat, bill_no, p_khxm, p_client, ROUND(balance, 2)::TEXT,
                                              ROUND(p_card, 2)::TEXT, ROUND(p_card - balance, 2)::TEXT), p_logkind);
        END IF;
    END IF;
    FOR i IN 1..3 LOOP
        IF v_amounts[i] <> 0 THEN
            INSERT INTO Fkmx(fkZdh,fkcode,fkmc,fkje,Fkkhbh,Fkkhxm,Fkxmjp,Created,Users,syd,symxbm,jbsj,jbbc,gzCode,gzxm)
            VALUES(bill_no,'',v_names[i],v_amounts[i],p_client,p_khxm,p_pinyin,bill_time,p_users,p_station,'*',
                bill_time,'*',p_client,p_khxm);
        END IF;
    END LOOP;
    IF p_cash <> 0 THEN
        INSERT INTO Fkmx(fkZdh,fkcode,fkmc,fkje,Fkkhbh,Fkkhxm,Fkxmjp,Created,Users,syd,symxbm,jbsj,jbbc,gzCode,gzxm)
        VALUES(bill_no,'',p_cashname,p_cash,p_client,p_khxm,p_pinyin,bill_time,p_users,p_station,'*',bill_time,'*',
            p_client,p_khxm);
    END IF;
    -- Points, for a client who earns them.
    IF p_points <> 0 AND earns_points THEN
        UPDATE Emp_jbzl SET Empjf=ROUND(COALESCE(Empjf,0)+p_points,2) WHERE Empid=p_client AND EmpKJF=TRUE;
        GET DIAGNOSTICS v_rows = ROW_COUNT;
        IF v_rows = 1 THEN
            INSERT INTO jfmx(jfzdh,Hyid,zdjf,Users,jfsj,jfsyd,jfbm,jfrj,jfjb,Jfjbbc)
            VALUES(bill_no,p_client,p_points,p_users,bill_time,p_station,p_reason,bill_time,bill_time,'*');
            points_booked := p_points;
        END IF;
    END IF;
    RETURN NEXT;
END
$$;
