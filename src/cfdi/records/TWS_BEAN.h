#pragma once
#include <QString>

// One endpoint of FAC_ELEC_WS, PASS and TOKEN already deciphered.
class TWS_BEAN {
public:
    int ID_WS = 0;
    QString DESC_WS;
    QString WSDL;
    QString URL;
    QString PORT;
    QString SERVICE;
    QString USER;
    QString PASS;
    int TIMEOUT = 0;  // connect time-out in milliseconds; 0 or less keeps the client's default
    bool ACTIVO = false;
    QString TOKEN;  // empty when the row was read by id
};
