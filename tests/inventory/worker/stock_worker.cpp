// A workstation posting stock documents the way the program does, for the tests that need
// processes of their own: the ledger rows and the record of the layer work in the document's
// transaction, then the layers on the poster's own connection.
//
//   stock_worker kill NAME             posts one document and dies before its layers commit
//   stock_worker load NAME SEED COUNT  posts COUNT documents of 4 lines over products P1-P3
//   stock_worker salidas NAME SEED COUNT
//                                      posts COUNT exits of one unit of P1, one document each
//   stock_worker recupera NAME MS      reposts whatever work is on record, again and again for
//                                      MS milliseconds, as a second poster beside the others
//   stock_worker cajas NAME CODE       scans one box onto an exit folio, saves it and dies
//                                      before its layers commit
//
// It prints "documentos N errores E" and, for each error, a line "error: " and the text.
#include "core/base/TCON_DB.h"
#include "inventory/data/TMOV_DIRECTOS.h"
#include "inventory/records/MovementCodes.h"
#include "inventory/rules/BoxExitFolio.h"
#include "inventory/rules/PendingLayers.h"
#include "inventory/rules/TINV_PEPS.h"
#include "platform/base/AppError.h"
#include "support/ConnectTimeout.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <csignal>
#include <cstdio>
#include <random>

namespace {

const char* const kUser = "user_name=SYSDBA";
const char* const kPassword = "password=masterkey";

struct Line {
    QString product;
    int code;
    double quantity;
    double amount;
};

class Workstation {
public:
    explicit Workstation(const QString& name) : name_(name), doc_(name, kUser, kPassword), peps_(name, kUser, kPassword)
    {
    }

    // Posts one document; the text of the first failure, or empty.
    QString post(const QList<Line>& lines, const QString& vale)
    {
        TLIST_INV_PEPS rows;
        try {
            const QDateTime now = QDateTime::currentDateTime();
            int ctrl = 0;
            for (const Line& line : lines) {
                mov_.VCIA = 1;
                mov_.VALMACEN = mov_.VALM_MOV = "ALM1";
                mov_.VMAT = line.product;
                mov_.VFECHA = now;
                mov_.VSTATUS = static_cast<qint16>(line.code);
                mov_.VCANTIDAD = line.quantity;
                mov_.VFAC_CONV = 1;
                mov_.VP_COMPRA = line.amount;
                mov_.VVALE = vale;
                mov_.VCTRL = static_cast<qint16>(++ctrl);
                mov_.VOBSERV = "PRUEBA";
                mov_.VCAM_OR = mov_.VCAM_DEST = "0";
                mov_.INS_ALMACEN(doc_.DB_.get(), doc_.DBT_.get());

                TOBJ_INV_PEPS row;
                row.FECHA = now;
                row.VCIA = 1;
                row.PK_ALMACEN = row.PK_ALM_MOV = "ALM1";
                row.PK_MATERIAL = line.product;
                row.C_TIPO_MOV = line.code;
                row.PK_VALE = vale;
                row.C_CAN = line.quantity;
                row.FAC_CONV = 1;
                row.P_COMPRA = line.amount;
                row.C_VCO = row.C_VCD = "0";
                row.VCTRL_IN = ctrl;
                rows << row;
            }
            lote_ = pending_.record(doc_, rows);
            TCON_DB::COMMIT(&doc_, false);
        } catch (const std::exception& e) {
            TCON_DB::ROLLBACK(&doc_);
            return errorText(e);
        }
        return peps_.EXEC_PENDIENTE(lote_, rows);
    }

private:
    QString name_;
    TCON_DB doc_;
    TINV_PEPS peps_;
    TMOV_DIRECTOS mov_;
    PendingLayers pending_;
    qint64 lote_ = 0;
};

QList<Line> randomDocument(std::mt19937& rng)
{
    const bool entry = std::uniform_int_distribution<int>(0, 2)(rng) == 0;
    QList<Line> lines;
    for (int i = 0; i < 4; ++i) {
        const QString product = QString("P%1").arg(std::uniform_int_distribution<int>(1, 3)(rng));
        const double quantity = std::uniform_int_distribution<int>(1, 16)(rng) * 0.5;
        if (entry)
            lines << Line{product, MovCode::ENTRADA_DIRECTA, quantity,
                          quantity * std::uniform_int_distribution<int>(5, 30)(rng)};
        else
            lines << Line{product,
                          std::uniform_int_distribution<int>(0, 1)(rng) ? MovCode::SALIDA_VENTA
                                                                        : MovCode::SALIDA_DIRECTA,
                          quantity, 0};
    }
    return lines;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    db::Database::connectTimeout = kTestConnectTimeout;
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "uso: stock_worker kill|load|salidas|recupera|cajas NOMBRE [SEMILLA CUENTA | MS | CODIGO]\n");
        return 2;
    }
    try {
        Workstation station(args[2]);
        if (args[1] == "kill") {
            TINV_PEPS::beforePendingCommit = [] { std::raise(SIGKILL); };
            station.post({{"P1", MovCode::ENTRADA_DIRECTA, 10, 120}, {"P1", MovCode::SALIDA_DIRECTA, 4, 0}}, "K1");
            return 1;  // not reached: the hook killed the process
        }
        if (args[1] == "cajas") {
            BoxExitFolio folio({args[2], kUser, kPassword, 1, "ALMACEN", 1, 18});
            folio.open();
            const QString refused = folio.scan(args.value(3));
            if (!refused.isEmpty()) {
                std::printf("error: %s\n", qPrintable(refused));
                return 1;
            }
            TINV_PEPS::beforePendingCommit = [] { std::raise(SIGKILL); };
            std::printf("error: %s\n", qPrintable(folio.save()));
            return 1;  // not reached: the hook killed the process
        }
        if (args[1] == "recupera") {
            QElapsedTimer timer;
            timer.start();
            int posted = 0;
            while (timer.elapsed() < args.value(3).toInt())
                posted += PendingLayers::recover(args[2], kUser, kPassword, 0);
            std::printf("documentos %d errores 0\n", posted);
            return 0;
        }
        const unsigned seed = args.value(3).toUInt();
        const int count = args.value(4).toInt();
        std::mt19937 rng(seed);
        QStringList errors;
        for (int d = 0; d < count; ++d) {
            const QList<Line> document =
                args[1] == "salidas" ? QList<Line>{{"P1", MovCode::SALIDA_VENTA, 1, 0}} : randomDocument(rng);
            const QString error = station.post(document, QString("W%1-%2").arg(seed).arg(d + 1));
            if (!error.isEmpty())
                errors << error;
        }
        std::printf("documentos %d errores %lld\n", count, static_cast<long long>(errors.size()));
        for (const QString& e : errors)
            std::printf("error: %s\n", qPrintable(e));
        return errors.isEmpty() ? 0 : 1;
    } catch (const std::exception& e) {
        std::printf("error: %s\n", qPrintable(errorText(e)));
        return 1;
    }
}
