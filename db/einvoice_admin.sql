-- Company database: electronic-invoicing administration and complements.

-- The customers to whom a customer's tickets may be invoiced, one row per pair.
CREATE TABLE CLIENTESAFACTURAR (
    ID_CLIENTE           INTEGER NOT NULL,
    ID_CLIENTEAFACTURAR  INTEGER NOT NULL,
    PRIMARY KEY (ID_CLIENTE, ID_CLIENTEAFACTURAR)
);

-- The administration list: the documents of one kind, newest folio first.
CREATE DESCENDING INDEX IDX_VENTA_DOC_FOLIO ON VENTA (CIA, TIPO_DOC, FOLIO);

-- Invoice templates: a sale issued again and again to one customer, run by hand.
CREATE TABLE PLANTILLA (
    ID_PLANTILLA  INTEGER NOT NULL PRIMARY KEY,
    ID_CLIENTE    INTEGER,
    FORMA_PAGO    VARCHAR(10),
    USOCFDI       VARCHAR(10),
    TIPOPAGO      VARCHAR(60)
);

CREATE TABLE PLANTILLA_DET (
    ID_PLANTILLA  INTEGER NOT NULL,
    CTRL          INTEGER NOT NULL,
    CB            VARCHAR(30),
    CANTIDAD      DOUBLE PRECISION,
    IMPORTE       DOUBLE PRECISION,
    PRIMARY KEY (ID_PLANTILLA, CTRL)
);

-- Per template: the kind and series it issues and its last run.
CREATE TABLE FAC_PERIODO (
    ID_PLANTILLA   INTEGER NOT NULL,
    ID_PERIODO     SMALLINT NOT NULL,
    ID_SERIE       INTEGER,
    SERIE          VARCHAR(10),
    TD             INTEGER,
    STATUS         SMALLINT DEFAULT 0,
    FECHA_INI      TIMESTAMP,
    FECHA_ULT_FAC  TIMESTAMP,
    FOL_SAL_ALM    INTEGER,
    PRIMARY KEY (ID_PLANTILLA, ID_PERIODO)
);

-- One row per run of a template.
CREATE TABLE FAC_PERIODO_HIS (
    ID_PLANTILLA  INTEGER NOT NULL,
    ID_PERIODO    INTEGER NOT NULL,
    FOL_SAL_ALM   INTEGER NOT NULL,
    FECHA_INI     TIMESTAMP,
    TD            SMALLINT,
    SERIE         VARCHAR(10),
    FOLIO         INTEGER,
    FECHA_CFDI    TIMESTAMP,
    PRIMARY KEY (ID_PLANTILLA, ID_PERIODO, FOL_SAL_ALM)
);

-- General e-invoicing data; the layout engine reads row ID 1 for fields of this table.
CREATE TABLE FAC_ELEC (
    ID                 SMALLINT NOT NULL PRIMARY KEY,
    N_APROBACION       DOUBLE PRECISION,
    SERIE              CHAR(10),
    FOL_INI            DOUBLE PRECISION,
    FOL_FIN            DOUBLE PRECISION,
    PATH_CER           CHAR(300),
    PATH_KEY           CHAR(300),
    PASSWD             CHAR(150),
    FECHA_INICIO_CFDI  TIMESTAMP
);
