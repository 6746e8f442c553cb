#pragma once
#include <QString>

class TCON_DB;

// Rules of the pre-sales.
class TPREVENTABUSS {
public:
    // A pre-sale not yet sold passes to the user who now attends it. Runs on the caller's
    // connection and does not commit; a missing or sold pre-sale is left alone.
    static void changeUserPreventa(int vid, const QString& vUser, TCON_DB& VCONN);
};
