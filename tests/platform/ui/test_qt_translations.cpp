/*
 * Installs the Spanish translation of Qt's own texts and reads it back from a button box and a
 * file dialog built while it is active.
 */
#include "platform/ui/QtTranslations.h"
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTranslator>
#include <gtest/gtest.h>

namespace {

TEST(QtTranslations, QtsOwnDialogsSpeakSpanish)
{
    QTranslator* translator = ui::installQtTranslations();
    ASSERT_NE(translator, nullptr) << "falta qtbase_es (paquete qt6-translations-l10n)";
    QDialogButtonBox box(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Cancel);
    QStringList buttons;
    // Qt marks the shortcut letter with an ampersand, removed here so that only the word is
    // compared.
    for (auto which : {QDialogButtonBox::Yes, QDialogButtonBox::No, QDialogButtonBox::Cancel})
        buttons << box.button(which)->text().remove('&');
    QFileDialog files(nullptr, {}, {}, "*.jpg");
    // Makes Qt build the dialog from its own widgets, where the label can be found by name.
    files.setOption(QFileDialog::DontUseNativeDialog);
    const QLabel* lookIn = files.findChild<QLabel*>("lookInLabel");
    // Taken out before the checks, so a failed ASSERT cannot leave later tests in Spanish.
    QCoreApplication::removeTranslator(translator);
    delete translator;
    EXPECT_EQ(buttons, QStringList({"Sí", "No", "Cancelar"}));
    ASSERT_NE(lookIn, nullptr);
    EXPECT_EQ(lookIn->text().toStdString(), "Ver en:");
}

}  // namespace
