#pragma once
#include <QString>
#include <memory>

class TPERMISOSXPV;

// One kind of till permission the sale-entry screen spends: deleting a line ('B') or cancelling
// a sale in progress ('D'), counted for module "TFVENTASGRAL" and this computer on a connection
// of its own, which every read and spend commits and which closes with the object.
class SaleTillPermission {
public:
    static constexpr int kDeleteLine = 'B';
    static constexpr int kCancelSale = 'D';
    static inline const QString kModule = "TFVENTASGRAL";
    static inline const QString kDeleteRefused = "SE NECESITA PERMISO DE BORRADO ";
    static inline const QString kCancelRefused = "DEBES DE SOLICITAR PERMISO PARA CANCELAR VENTA";
    static inline const QString kCancelQuestion = "¿SE CANCELARA LA VENTA Y BUSCARA UNA NUEVA SALIDA?";

    SaleTillPermission(int kind, const QString& databaseName, const QString& cad1, const QString& cad2,
                       const QString& computer);
    ~SaleTillPermission();

    // At least count permissions left.
    bool granted(int count = 1);
    // Uses count up, one at a time (none once none is left).
    void spend(int count = 1);

private:
    int kind_;
    QString computer_;
    std::unique_ptr<TPERMISOSXPV> dao_;
};
