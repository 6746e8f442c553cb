#pragma once
#include <QDateTime>
#include <QString>

// Raw material taken out of stock for a work-order line. An assignment is an OT_MATERIAL row
// plus a stock exit (code 24, voucher = the order number, line = the material line, numbered
// across the order so that the exit names one assignment) whose
// layer work is recorded in the same transaction and posted after its commit; a removal
// deletes both and gives back to the layers exactly the pieces that exit took.
class WorkOrderMaterial {
public:
    struct Run {
        QString database, line1, line2;
        QString almacen;  // the run's default warehouse
        int userId = 0;
    };
    struct Product {
        QString material;  // product key; empty when none was picked
        QString cb;
        double factor = 1;
        qint16 unidad = 0;
    };

    explicit WorkOrderMaterial(Run run);

    // Empty text when assigned, else the message to show; nothing is written on an error.
    QString assign(int folioOt, int ctrlOt, const Product& product, const QString& cantidad,
                   const QDateTime& fecha) const;
    // Removes material line ctrl of the order line with its exit; empty text or the message.
    // A material line the order line does not hold removes nothing.
    QString remove(int folioOt, int ctrlOt, int ctrl, const QString& material) const;

private:
    Run run_;
};
