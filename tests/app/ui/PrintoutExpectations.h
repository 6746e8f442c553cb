#pragma once
#include <QString>
#include <QStringList>

// What a printout must show when read back from its PDF, per printout name: the registry names
// of the printable forms, the layout keys of the sale documents ("QUIRVAL4 TICKET",
// "QUIRVAL4 FACTURA") and the names of the printouts screens make directly ("GENERACION CORTE
// CAJA", "CARDEX", ...).
struct PrintoutExpectation {
    // The labels of heading fields the printout fills from data it has; each must print as its
    // own word(s) with its value after it on its line.
    QStringList labels;
    // The printout's title as printed; empty for a printout with no title (a roll ticket, a
    // price label).
    QString title;
    // Column titles and band texts that must print below the title on every page that has it.
    QStringList belowTitle;
    // The title prints once: later pages carry the first of `belowTitle` and not the title.
    bool titleOnce = false;
};

// The expectation for a printout; a name the table lacks is looked up again without its first
// word ("REGISTRO TFQRINVEN" as "TFQRINVEN", "FORMATO QUIRVAL4 TICKET" as "QUIRVAL4 TICKET").
// Null when neither is listed.
const PrintoutExpectation* printoutExpectation(const QString& name);

// Reads the printout's PDF and tells every fault a reader would see, each naming the printout
// and the words: words printed over words, texts printed against each other, words past the
// paper, a listed label touching its neighbour or without its value, a column title or detail
// above the title on a page, a later page without its column titles or with the title again. A
// printout without expectation is read for the first three only.
QStringList checkPrintout(const QString& name, const QString& pdfPath);
