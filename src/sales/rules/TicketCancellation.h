#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

class TCON_DB;

// Cancels a whole ticket under the rules the company sets per user: a written reason, an
// optional authorization code, a time window after the sale and no route still carrying it.
// Then the ticket leaves its routes, a notification is recorded and mailed when asked, and the
// cost layers come back. Works on connections of its own; parameters are read at each attempt.
class TicketCancellation {
public:
    static inline const QString kClassName = "TFCAN_TICKET";
    static inline const QString kDone = "CANCELACION REALIZADA CON EXITO";
    static inline const QString kLayersFailed = "LA CANCELACION SE HA REALIZADO, PERO EN LOS COSTOS EXISTIO UN PRBLEMA";
    static inline const QString kBusy = "ERROR: OTRA ESTACION ESTA USANDO EL TICKET Y NO SE CANCELO; INTENTE DE NUEVO";

    struct Database {
        QString name;
        QStringList params;  // the user and password lines
    };
    struct Request {
        int cia = 1;
        int folio = 0;
        QString reason;
        QString code;  // as typed
        QString login;
        int userId = 0;
        QString warehouse;  // the run's default one
        QString nomSys;     // setting "NOM_SYS"
    };
    // Asked before anything changes; anything but yes ends the attempt.
    using Confirm = std::function<bool(const QString& question)>;
    // The server's current date and time; a test sets its own.
    using Clock = std::function<QDateTime(TCON_DB&)>;

    explicit TicketCancellation(Database database, Clock clock = {});

    // A refusal or a failed cancellation raises its message and changes nothing; kBusy when
    // another workstation kept the ticket's rows through every try. Returns what
    // the screen shows once the ticket is cancelled: kDone, then kLayersFailed +
    // TINV_PEPS::cancelledWarning (the cause, that the ticket's cancellation is stored and that
    // its costs come later) when the layers could not be posted (their work stays recorded for
    // the next pass); nothing when
    // the confirmation was declined.
    QStringList cancel(const Request& request, const Confirm& confirm) const;

private:
    Database database_;
    Clock clock_;
};
