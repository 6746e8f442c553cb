#pragma once
#include <QDateTime>
#include <QList>
#include <QString>

// The two journals share their tables and differ in this kind: 1 expenses, 2 income.
enum : qint16 { GASTOS_EGRESOS = 1, GASTOS_INGRESOS = 2 };

// One journal entry header.
class tPolBean {
public:
    int TIPO_GASTOS = 0;
    int ID_POLIZA = 0;
    QDateTime FECHAMOV;
    QString DESC_POL;
    qint16 STATUS = 0;
};

// Order of the period lines: by entry and line, or by major account and entry.
enum TIPO_ORDEN { ORDER_POLIZA = 0, ORDER_CTA = 1 };

// Which journal a screen works on, from its class name: the expense screens are kind 1,
// every other (the income screens) kind 2.
class TCONST_POLIZA {
public:
    static int GET_ID_TIPO_GASTOS(const QString& VFORM)
    {
        return VFORM == "TFCTAS_GASTOS" || VFORM == "TFADM_POLIZA" || VFORM == "TFCGASTOS" ? GASTOS_EGRESOS
                                                                                           : GASTOS_INGRESOS;
    }
};

// One month of an account in the yearly journal report.
class TDETALLE {
public:
    int VMES = 0;  // 1 to 12
    int VYEAR = 0;
    double VMONTO = 0;  // the month's charges
};

// One major account of the yearly journal report with its months, in order.
class TDATA_cTA {
public:
    QString ID_CTA;
    QString NOMBRE_CTA;
    QList<TDETALLE> LIST_DET;
};
