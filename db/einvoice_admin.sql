-- Company database: electronic-invoicing administration and complements.

-- The customers to whom a customer's tickets may be invoiced, one row per pair.
CREATE TABLE CLIENTESAFACTURAR (
    ID_CLIENTE           INTEGER NOT NULL,
    ID_CLIENTEAFACTURAR  INTEGER NOT NULL,
    PRIMARY KEY (ID_CLIENTE, ID_CLIENTEAFACTURAR)
);
