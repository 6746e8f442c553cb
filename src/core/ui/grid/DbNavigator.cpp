/*
 * Builds a tool button for each bit set in the mask, turns a click into a call on the model, and
 * enables the buttons from the model's state, current row and row count. The action and the
 * afterAction hook run under one guard. Buttons are brought up to date on the model's two signals
 * and again at the end of each run.
 */
#include "core/ui/grid/DbNavigator.h"
#include "core/ui/grid/EditGridModel.h"
#include "platform/ui/UiMessages.h"
#include <QHBoxLayout>
#include <QToolButton>

namespace {
struct ButtonText {
    DbNavigator::Button which;
    const char* text;
    const char* tip;
};
// The order here is the order on screen. The tip also forms the object name, navGuardar for Post,
// so changing a tip changes the name the button can be found by.
const ButtonText kButtons[] = {
    {DbNavigator::First, "|<", "Primero"},  {DbNavigator::Prior, "<", "Anterior"},
    {DbNavigator::Next, ">", "Siguiente"},  {DbNavigator::Last, ">|", "Ultimo"},
    {DbNavigator::Insert, "+", "Insertar"}, {DbNavigator::Delete, "-", "Eliminar"},
    {DbNavigator::Edit, "^", "Editar"},     {DbNavigator::Post, "\u2713", "Guardar"},
    {DbNavigator::Cancel, "X", "Cancelar"}, {DbNavigator::Refresh, "\u21BB", "Refrescar"},
};
}  // namespace

DbNavigator::DbNavigator(EditGridModel* model, int buttons, QWidget* parent) : QWidget(parent), model_(model)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    for (const ButtonText& b : kButtons) {
        // A mask of First | Last is 0x1 | 0x8 = 0x9 and creates just those two; button() returns
        // null for the rest.
        if (!(buttons & b.which))
            continue;
        auto* tool = new QToolButton(this);
        tool->setText(QString::fromUtf8(b.text));
        tool->setToolTip(b.tip);
        tool->setObjectName(QString("nav") + b.tip);
        connect(tool, &QToolButton::clicked, this, [this, which = b.which] { run(which); });
        layout->addWidget(tool);
        buttons_.insert(b.which, tool);
    }
    layout->addStretch();
    connect(model_, &EditGridModel::stateChanged, this, &DbNavigator::updateButtons);
    connect(model_, &EditGridModel::currentRowChanged, this, &DbNavigator::updateButtons);
    updateButtons();
}

void DbNavigator::run(Button which)
{
    // Asked outside the guard, so a no leaves both the model and the hook untouched.
    if (which == Delete && !ui::confirm("¿ELIMINAR EL REGISTRO?", this))
        return;
    ui::guarded(this, [&] {
        switch (which) {
        case First:
            model_->first();
            break;
        case Prior:
            model_->prior();
            break;
        case Next:
            model_->next();
            break;
        case Last:
            model_->last();
            break;
        case Insert:
            model_->insert();
            break;
        case Delete:
            model_->remove();
            break;
        case Edit:
            model_->edit();
            break;
        case Post:
            model_->post();
            break;
        case Cancel:
            model_->cancel();
            break;
        case Refresh:
            model_->refresh();
            break;
        default:
            break;
        }
        // A model call that throws jumps past this line. If the hook itself throws, the model's
        // action has already been done.
        if (afterAction_)
            afterAction_(which);
    });
    // Rows added by paging raise neither of the signals connected in the constructor, so the count
    // is read again here.
    updateButtons();
}

void DbNavigator::updateButtons()
{
    const bool active = model_->isActive();
    const bool editing = model_->isEditing();
    const int row = model_->currentRow();
    const int count = model_->recordCount();
    const auto enable = [this](Button which, bool on) {
        if (QToolButton* b = buttons_.value(which))
            b->setEnabled(on);
    };
    enable(First, active && row > 0);
    enable(Prior, active && row > 0);
    // With 3 rows, Next and Last are enabled on rows 0 and 1 and disabled on row 2; with no rows
    // the current row is -1 and both are disabled.
    enable(Next, active && row >= 0 && row < count - 1);
    enable(Last, active && row >= 0 && row < count - 1);
    enable(Insert, active);
    enable(Delete, active && row >= 0);
    enable(Edit, active && !editing && row >= 0);
    enable(Post, editing);
    enable(Cancel, editing);
    enable(Refresh, active);
}
