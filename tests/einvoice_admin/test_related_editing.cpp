/*
 * Checks that related-CFDI rows are committed as they are added or removed. Relations seeds one
 * stamped invoice in a fresh database copy; the test edits through one connection and, after each
 * step, reads the table back through another, which sees only committed rows.
 */
#include "core/base/TCON_DB.h"
#include "einvoice_admin/rules/RelatedCfdiEditing.h"
#include "platform/db/Query.h"
#include "support/PrintTo.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include <gtest/gtest.h>

namespace {

struct Relations {
    Relations()
    {
        TCON_DB setup(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        execSql(setup, "INSERT INTO FAC_ELEC_DATOS (ID_TRAN, TIPO_CFDI, SERIE_CFDI, FOLIO_CFDI, UUID, STATUS, TOTAL) "
                       "VALUES (1, 1, 'A', 11, 'UUID-11', 0, 1160)");
        TCON_DB::COMMIT(&setup, false);
    }
    // What another workstation sees of the relations, by their columns.
    QStringList seenElsewhere() const
    {
        // A new connection for each call, so a row still pending in the editing connection would
        // not show.
        TCON_DB other(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        db::Query q;
        other.SET_PROPERTIES(q);
        q.setSQL("SELECT FOL_SAL, CIA, TIPO_DOC, SERIE, FOLIO, UUID_REL FROM FAC_ELEC_CFDI_REL ORDER BY FOL_SAL");
        QStringList rows;
        for (q.open(); !q.eof(); q.next()) {
            QStringList cols;
            // A null column reads as "-", which tells a key part left unset from a stored 0 or
            // empty text.
            for (const char* c : {"FOL_SAL", "CIA", "TIPO_DOC", "SERIE", "FOLIO", "UUID_REL"})
                cols << (q.field(c).isNull() ? "-" : q.field(c).asString());
            rows << cols.join(" ");
        }
        return rows;
    }
    // Its initializer runs before the constructor body, which already connects to this path.
    QString path = TestDb::freshCopy("relediting");
};

}  // namespace

TEST(RelatedCfdiEditing, EachAddAndRemoveIsCommittedAtOnceUnderItsKey)
{
    Relations db;
    TCON_DB conn(db.path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);

    // A sale being entered relates by its exit folio alone.
    RelatedCfdiEditing sale(conn);
    sale.SET_FOL_SAL(900);
    // The zero and empty key parts end up as nulls in the row: "900 - - - - UUID-11".
    sale.FIND_DATOS(0, 0, 0, "");
    const TCFDI_RELBEAN written = sale.add("UUID-11");
    EXPECT_EQ(written.FOL_SAL, 900);
    EXPECT_EQ(db.seenElsewhere(), QStringList{"900 - - - - UUID-11"});
    EXPECT_EQ(sale.list()->field("FOLIO_CFDI").asInt(), 11);

    // A saved credit note relates by its key and its own exit folio.
    RelatedCfdiEditing note(conn);
    note.FIND_DATOS(1, 3, 41, "Z");
    note.FOL_SALIDA_VENTA = 950;
    note.add("UUID-11");
    EXPECT_EQ(db.seenElsewhere(), (QStringList{"900 - - - - UUID-11", "950 1 3 Z 41 UUID-11"}));
    EXPECT_EQ(note.list()->field("SERIE").asString(), "Z");
    EXPECT_DOUBLE_EQ(note.list()->field("TOTAL").asDouble(), 1160);
    // One step reaches the end: the sale's row 900, though it has the same UUID, is not in the
    // note's list.
    note.list()->next();
    EXPECT_TRUE(note.list()->eof());

    sale.remove("UUID-11", 900);
    EXPECT_EQ(db.seenElsewhere(), QStringList{"950 1 3 Z 41 UUID-11"});
    EXPECT_TRUE(sale.list()->eof());
}
