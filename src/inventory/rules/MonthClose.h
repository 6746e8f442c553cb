#pragma once
#include <QString>
#include <QStringList>
#include <functional>

// The month close of every product of one warehouse into EXISTENCIASXMES. Each product is one
// unit of work: it commits alone, and a failing product is rolled back alone and named while
// the run goes on.
class MonthClose {
public:
    struct Run {
        QString database;
        QString user;
        QString password;
        QString almacen;  // the run's default warehouse
    };
    explicit MonthClose(Run run) : run_(std::move(run)) {}

    // The month as two digits from the list index (0 January), or the year's fault: the
    // message that stops the run before any product, empty when both are sound.
    static QString validar(const QString& anio, int indiceMes);
    static QString mes(int indiceMes) { return QString::number(indiceMes + 1).rightJustified(2, '0'); }

    // position (1-based), total, product key
    using Avance = std::function<void(int, int, const QString&)>;
    // Closes the month for every product; returns "ERROR EN PRODUCTO:" + name for each one
    // that failed. Raises the validation message when the input is not sound.
    QStringList procesar(const QString& anio, int indiceMes, bool iniInv, const Avance& avance = {});

    static inline const QString MSG_MES = "ERROR EN EL MES VERIFICAR ...";
    static inline const QString MSG_ANIO = "Error EN AÑO VERIFICAR ";
    static inline const QString MSG_RANGO = "Error RANGO DE AÑO VERIFICAR ";
    static inline const QString MSG_PRODUCTO = "ERROR EN PRODUCTO:";

private:
    Run run_;
};
