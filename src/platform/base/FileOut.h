#pragma once
#include <QByteArray>
#include <QString>

// Every file the program writes goes through here, so that a folder named in the settings but
// not yet on this workstation (a new home, a workstation just joined) is made before the file.
namespace fileout {

// Makes the folder and its parents when missing; raises AppError(refusal + folder) when it
// cannot be made.
void makeFolder(const QString& folder, const QString& refusal = "No se pudo crear la carpeta ");

// Makes the folder that is to hold the file path.
void makeFolderOf(const QString& path);

// Writes bytes as the whole file path, replacing it, its folder made when missing. Raises
// AppError naming the file and the reason when it cannot; a file half written never stays.
void write(const QString& path, const QByteArray& bytes);

// Gives the file made under the name from its name to, once what was written to it is on the
// disk; the new name is on the disk when this returns. Raises AppError naming both when it cannot.
void renameWhole(const QString& from, const QString& to);

}  // namespace fileout
