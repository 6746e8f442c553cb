#pragma once
#include <QString>
#include <QStringList>

// The standard output of an outside tool (pdftotext, zbarimg).
QString runTool(const QString& program, const QStringList& args);
// The text of each page of a PDF, as pdftotext lays it out.
QStringList pdfPages(const QString& path);
