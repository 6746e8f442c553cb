/*
 * Edits the additional text of one sale line: LOAD_DETALLE fills the box and records whether a
 * text was already stored, and SALVAR passes that flag on with the new text. LOAD_DETALLE has to
 * come first, since stored_ otherwise stays false.
 */
#include "sales/ui/TFDET_ITEM.h"
#include "platform/ui/UiMessages.h"
#include "sales/rules/LineText.h"
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFDET_ITEM::TFDET_ITEM(TCON_DB& conn, const TITEM_DET_BEAN& line, const QString& product, QWidget* parent)
        : QDialog(parent), conn_(conn), line_(line)
{
    setWindowTitle("DESCRIPCION ADICIONAL DETALLE DE VENTA");
    auto* layout = new QVBoxLayout(this);
    LPRODUCTO = new QLabel(product);
    QFont f = LPRODUCTO->font();
    f.setBold(true);
    LPRODUCTO->setFont(f);
    MemoDET = new QPlainTextEdit;
    Button1 = new QPushButton("ACEPTAR");
    Button1->setAutoDefault(false);
    layout->addWidget(LPRODUCTO);
    layout->addWidget(MemoDET);
    layout->addWidget(Button1);
    resize(520, 300);

    // Setting the text fires this signal again, but the cut text is no longer over the limit, so
    // it ends there: 1005 characters become 1000. Loaded text is cut the same way.
    connect(MemoDET, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = MemoDET->toPlainText();
        if (text.size() > kMaxLength)
            MemoDET->setPlainText(text.left(kMaxLength));
    });
    connect(Button1, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { SALVAR(); }); });
}

void TFDET_ITEM::LOAD_DETALLE()
{
    const std::optional<QString> text = LineText::load(line_, conn_);
    stored_ = text.has_value();
    MemoDET->setPlainText(text.value_or(QString()));
}

void TFDET_ITEM::SALVAR()
{
    LineText::save(line_, MemoDET->toPlainText(), stored_, conn_);
    // Not reached when saving raises, so the dialog stays open with the typed text.
    accept();
}
