-- Company database: sales and point of sale.

CREATE TABLE PREVENTA (
    ID_PREVENTA           INTEGER NOT NULL PRIMARY KEY,
    TIPO_MOV              SMALLINT,
    FECHA_MOV             TIMESTAMP,
    ID_CLIENTE            INTEGER,
    USUARIO               VARCHAR(30),
    STATUS                SMALLINT DEFAULT 0,
    FECHA_MOD             TIMESTAMP,
    SERIE                 VARCHAR(10) DEFAULT '0',
    FOLIO                 INTEGER DEFAULT 0,
    FORMA_VENTA           SMALLINT DEFAULT 0,
    ID_CLIENTE_DESCUENTO  INTEGER,
    APPLY_PROMO           BOOLEAN DEFAULT FALSE
);
