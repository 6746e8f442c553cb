-- Company database: electronic-invoicing administration and complements.

-- The customers to whom a customer's tickets may be invoiced, one row per pair.
CREATE TABLE CLIENTESAFACTURAR (
    ID_CLIENTE           INTEGER NOT NULL,
    ID_CLIENTEAFACTURAR  INTEGER NOT NULL,
    PRIMARY KEY (ID_CLIENTE, ID_CLIENTEAFACTURAR)
);

-- The administration list: the documents of one kind, newest folio first.
CREATE DESCENDING INDEX IDX_VENTA_DOC_FOLIO ON VENTA (CIA, TIPO_DOC, FOLIO);
