#pragma once

// What the cashier may do with the lines of the sale in progress: add, open, delete and edit.
class SaleLineFlags {
public:
    bool add = false, open = false, del = false, edit = false;

    // A sale opened on its exit folio: everything allowed.
    void openSale() { add = open = del = edit = true; }
    // A quotation that may not be modified.
    void readOnly() { add = open = del = edit = false; }
    // A warehouse exit (pre-sale kinds 6 and 7): no edit, delete or further lines.
    void warehouseExit() { edit = del = open = false; }
    // The sale view closed.
    void closeView() { add = del = false; }
    // Lines at or above the limit stop adding; below it adding comes back while the sale is open.
    // True when the limit is reached.
    bool applyLimit(int lines, int limit)
    {
        if (lines >= limit) {
            add = false;
            return true;
        }
        if (open)
            add = true;
        return false;
    }

    bool canInsert() const { return add && open; }
    bool canDelete() const { return del; }
    bool canEdit() const { return edit; }
};
