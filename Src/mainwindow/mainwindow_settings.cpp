// The settings file, the translation of the stored language and the language switch.

#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "programentry.h"
#include "softwaresettings.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QMenu>
#include <QTranslator>

void MainWindow::loadSettingsAndTranslation()
{
    settings = SoftwareSettings::load();
    translator = new QTranslator(this);
    // A missing translation leaves the program's own (Chinese) texts.
    translator->load(SoftwareSettings::translationFile(SoftwareSettings::language(settings)));
    QCoreApplication::installTranslator(translator);
}

void MainWindow::buildLanguageMenu()
{
    auto *menu = new QMenu(this);
    auto *group = new QActionGroup(menu);
    group->setExclusive(true);
    const int language = SoftwareSettings::language(settings);
    const QList<QPair<QString, int>> choices {
            {QStringLiteral("中文"), SoftwareSettings::Chinese},
            {QStringLiteral("English"), SoftwareSettings::English},
    };
    for (const auto &choice : choices) {
        QAction *action = group->addAction(choice.first);
        action->setCheckable(true);
        menu->addAction(action);
        languageActions.insert(action, choice.second);
        if (choice.second == language)
            action->setChecked(true);
    }
    ui->ToolBar_language->setMenu(menu);
    connect(ui->ToolBar_language, &QToolButton::triggered, this, &MainWindow::languageSwitch);
}

void MainWindow::languageSwitch(QAction *action)
{
    const int language = languageActions.value(action, SoftwareSettings::UnknownLanguage);
    // A file that cannot be written keeps its language; the restart happens all the same.
    SoftwareSettings::storeLanguage(language);
    QCoreApplication::exit(ProgramEntry::RestartExitCode);
}
