-- Company database: synchronization with the central web service.

-- One row per synchronization process (1 catalogs, 2 stock, 3 sales, 4 purchases, 5 outgoing
-- transfers, 6 incoming transfers): the current or last run, the last successful one and the
-- date the next run sends. A process is configured exactly when its row exists; the program
-- reads and updates rows, it never inserts them. The date texts are "dd/mm/yyyy hh:nn:ss".
-- STATUS: 1 running, 5 failed, 10 succeeded. STATUS_EXEC_SCRIPT: 0 at every start, 6 applying
-- the run's data failed, 10 done.
CREATE TABLE PROC_WS_VR (
    ID_PROC               INTEGER NOT NULL PRIMARY KEY,
    TIPO_PROC             INTEGER,
    ID_TRANS              INTEGER DEFAULT 0,
    FECHA_PARAM           VARCHAR(30),
    FECHA_INI_PROC        TIMESTAMP,
    FECHA_FIN_PROC        TIMESTAMP,
    STATUS                INTEGER DEFAULT 0,
    DESCRIPCION_RES       VARCHAR(500),
    ULTIMA_TRANS_EXITOSA  INTEGER DEFAULT 0,
    FECHA_INI_PROC_LAST   TIMESTAMP,
    FECHA_FIN_PROC_LAST   TIMESTAMP,
    FECHA_PARAM_LAST      VARCHAR(30),
    STATUS_EXEC_SCRIPT    INTEGER DEFAULT 0
);

-- Actions taken at the point of sale that a manager is told about (a ticket cancelled, an extra
-- discount given). ENVIAR 1 asks for a notice mail, ENVIADO 1 once it went out. ID_NOTIFI comes
-- from folio counter "N".
CREATE TABLE NOTIFICATION (
    ID_NOTIFI    INTEGER NOT NULL PRIMARY KEY,
    MODULO       VARCHAR(60),
    ID_USER      INTEGER,
    FECHA_MOV    TIMESTAMP,
    ACTION       VARCHAR(60),
    REASON       VARCHAR(250),
    DESCRIPTION  VARCHAR(250),
    VALE         INTEGER,
    SERIE        VARCHAR(10),
    ENVIADO      SMALLINT DEFAULT 0,
    ENVIAR       SMALLINT DEFAULT 0
);
CREATE INDEX IDX_NOTIFICATION_VALE ON NOTIFICATION (VALE, SERIE);

-- Structure-change scripts of the central service applied to this database, by the service's
-- transaction number: one is recorded in the transaction that ends it, and is never run again.
CREATE TABLE DDL_APLICADO (
    TRXDLL        INTEGER NOT NULL PRIMARY KEY,
    FECHA_APLICA  TIMESTAMP DEFAULT CURRENT_TIMESTAMP
);

SET TERM ^ ;

-- Where the next sales upload starts: the server's time, held back to the start of any transaction
-- still open that may have dated a sale before it. A cancellation dates its sale
-- (VENTA.FECHA_MOD) when its statement starts, but the sale shows only once it commits: while it
-- is open, it holds the next run back, however long it stays open. Such a transaction has written
-- rows (its start counts) or is running a statement now (that statement's start counts). One that
-- has written nothing and runs nothing dates whatever it changes later after this time, so a
-- screen keeping a reading transaction open does not hold the runs back. The caller's own
-- transaction is left out, as its selection sees what it changed itself. The open transactions are
-- read in a transaction of their own (a transaction keeps the first picture of them it took);
-- every workstation connects as SYSDBA, who sees those of every connection.
CREATE PROCEDURE VENTAS_WS_DESDE
RETURNS (FECHA TIMESTAMP)
AS
DECLARE PROPIA BIGINT;
DECLARE ESCRIBIO TIMESTAMP;
DECLARE CORRE TIMESTAMP;
BEGIN
    FECHA = CURRENT_TIMESTAMP;
    PROPIA = CURRENT_TRANSACTION;
    IN AUTONOMOUS TRANSACTION DO
    BEGIN
        SELECT MIN(T.MON$TIMESTAMP)
        FROM MON$TRANSACTIONS T
        JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = T.MON$STAT_ID
        WHERE T.MON$READ_ONLY = 0 AND T.MON$TRANSACTION_ID <> :PROPIA
          AND T.MON$TRANSACTION_ID <> CURRENT_TRANSACTION
          AND R.MON$RECORD_INSERTS + R.MON$RECORD_UPDATES + R.MON$RECORD_DELETES > 0
        INTO :ESCRIBIO;
        SELECT MIN(S.MON$TIMESTAMP)
        FROM MON$STATEMENTS S
        JOIN MON$TRANSACTIONS T ON T.MON$TRANSACTION_ID = S.MON$TRANSACTION_ID
        WHERE S.MON$STATE = 1 AND T.MON$READ_ONLY = 0 AND T.MON$TRANSACTION_ID <> :PROPIA
          AND T.MON$TRANSACTION_ID <> CURRENT_TRANSACTION
        INTO :CORRE;
    END
    IF (ESCRIBIO < FECHA) THEN
        FECHA = ESCRIBIO;
    IF (CORRE < FECHA) THEN
        FECHA = CORRE;
END^

SET TERM ; ^
