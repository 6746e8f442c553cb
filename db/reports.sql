-- Company database: reports.

-- The stock exits of sales (code 21), one row per exit line, with the cost the layer posting
-- charged it: the weighted price of the layer pieces the line took (same company, warehouse,
-- exit folio, line and product), unrounded, so that CANTIDAD * P_COMPRA is what the pieces cost
-- (1 at 10.00 and 2 at 12.50 cost 35.00, not 3 * 11.6667). P_COMPRA stays NULL while the line's
-- layer work is pending.
-- CANTIDAD is in base units and P_VENTA is the unit sale price of a base unit.
-- UTILIDAD is the line's profit, CANTIDAD * (P_VENTA - P_COMPRA), 0 while the cost is 0 or
-- pending. Every mention of a column read by a subquery runs that subquery again, so a query
-- that needs only the profit reads UTILIDAD, which reads the pieces once.
CREATE VIEW MOVALM_DET (CIA, ALMACEN, VALE, STATUS, CTRL_VTA, MATERIAL, CANTIDAD, P_COMPRA, P_VENTA, FECHA,
                        UTILIDAD) AS
SELECT M.CIA, M.ALMACEN, M.VALE, M.STATUS, M.CTRL, M.MATERIAL, M.CANTIDAD,
       (SELECT SUM(CAST(S.CANTIDAD AS DOUBLE PRECISION) * S.PRECIO_COMPRA)
               / NULLIF(SUM(CAST(S.CANTIDAD AS DOUBLE PRECISION)), 0)
        FROM DET_INV_PEPS_SAL S
        WHERE S.CIA = M.CIA AND S.ALMACEN = M.ALMACEN AND S.VALE = M.VALE AND S.CTRL = M.CTRL
          AND S.PRODUCTO = M.MATERIAL AND S.TIPO_MOV = 21),
       M.P_VENTA, M.FECHA,
       (SELECT COALESCE(M.CANTIDAD * (M.P_VENTA
                    - NULLIF(SUM(CAST(S.CANTIDAD AS DOUBLE PRECISION) * S.PRECIO_COMPRA)
                             / NULLIF(SUM(CAST(S.CANTIDAD AS DOUBLE PRECISION)), 0), 0)), 0)
        FROM DET_INV_PEPS_SAL S
        WHERE S.CIA = M.CIA AND S.ALMACEN = M.ALMACEN AND S.VALE = M.VALE AND S.CTRL = M.CTRL
          AND S.PRODUCTO = M.MATERIAL AND S.TIPO_MOV = 21)
FROM MOVALM M
WHERE M.STATUS = 21;

-- The rows a sales-by-customer screen shows, under the screen's key. Each connection sees only
-- its own rows, so two screens open at once never mix theirs.
CREATE GLOBAL TEMPORARY TABLE TREPORTVENTASXUTILIDAD (
    ID                   INTEGER NOT NULL,
    FOLIOSERIE           VARCHAR(40),
    FECHA_V              VARCHAR(25) NOT NULL,
    ID_CLIENTE           INTEGER,
    NOMBRE_CLIENTE       VARCHAR(200),
    OBS_CLI              VARCHAR(200),
    LIM_IMPORTE_CREDITO  NUMERIC(15,2),
    CP                   CHAR(5),
    T_TOTAL              NUMERIC(15,2),
    NUM_VENTAS           INTEGER,
    PROM_VENTAS          NUMERIC(15,2),
    TOTAL_COMPRA         NUMERIC(15,2),
    UTILIDAD             NUMERIC(15,2),
    NUM_PREVENTAS        INTEGER,
    PORC_EV              NUMERIC(15,2),
    ORDEN                INTEGER
) ON COMMIT PRESERVE ROWS;
