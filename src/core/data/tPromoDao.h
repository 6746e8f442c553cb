#pragma once
#include <QDateTime>
#include <QString>

class TCON_DB;
namespace db {
class Query;
}

// Promotions (PROMOS) and their attachment to presentations (MATERIA.ID_PROMO), on the
// connection given; nothing is committed. The fields are the promotion to insert.
class tPromoDao {
public:
    qint16 ID_PROMO = 0;
    QDateTime FECHA_INI;
    QDateTime FECHA_FIN;
    qint16 CVE_MARCA = -1;
    qint16 ID_CLASIFICACION = -1;
    QString CB;
    qint16 STATUS = 0;
    double PORC_DESC = 0;
    QString DESCRIPCION;
    double PRECIO_V = 0;
    int ID_USER = 0;
    QDateTime FECHA_MOV;
    QDateTime fecha_mod;

    // Opens on vibq every promotion with its brand's description (desc_marca), by key.
    static void get_all_data(TCON_DB& vconn, db::Query& vibq);
    // The highest key; 0 when there is none.
    static int get_max_id(TCON_DB& vconn);
    // Inserts the fields under the next key, which ID_PROMO receives and is returned.
    int insert_data(TCON_DB& vconn);
    static void update_promo_in_materia_x_prod(TCON_DB& vconn, int vid, const QString& vcb);
    // Deletes the promotion and every presentation's reference to it.
    static void del_data(TCON_DB& vconn, int vid);
    // Attaches the promotion to every presentation of its brand or line.
    void UPDATE_PROMO_IN_MATERIA(TCON_DB& vconn) const;
};
