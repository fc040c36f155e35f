#include "app/language.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QMenu>
#include <QSettings>
#include <QTranslator>

#include "app/app_identity.h"

namespace app {

namespace {

const QString kLanguageKey = QStringLiteral("Settings/language");

Language g_current = Language::chinese;

// Installed once, reloaded on each change: removing and installing again
// is what makes the application send LanguageChange.
QTranslator &ownTranslator() {
    static QTranslator translator;
    return translator;
}

QTranslator &qtTranslator() {
    static QTranslator translator;
    return translator;
}

}  // namespace

QString languageCode(Language language) {
    return language == Language::english ? QStringLiteral("en") : QStringLiteral("zh");
}

std::optional<Language> parseLanguage(const QString &text) {
    const QString code = text.trimmed().toLower().left(2);
    if (code == QLatin1String("zh")) return Language::chinese;
    if (code == QLatin1String("en")) return Language::english;
    return std::nullopt;
}

Language savedLanguage() {
    const QSettings settings(organisationName(), applicationName());
    return parseLanguage(settings.value(kLanguageKey).toString()).value_or(Language::chinese);
}

void saveLanguage(Language language) {
    QSettings settings(organisationName(), applicationName());
    settings.setValue(kLanguageKey, languageCode(language));
}

bool applyLanguage(Language language) {
    QCoreApplication::removeTranslator(&ownTranslator());
    QCoreApplication::removeTranslator(&qtTranslator());
    const QString qtDir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    bool ok = true;
    if (language == Language::english) {
        // Qt's texts are English already: only ours need a translation.
        ok = ownTranslator().load(QStringLiteral(":/i18n/varnel_en.qm"));
        if (ok) QCoreApplication::installTranslator(&ownTranslator());
    } else {
        ok = qtTranslator().load(QStringLiteral("qtbase_zh_CN"), qtDir);
        if (ok) QCoreApplication::installTranslator(&qtTranslator());
    }
    g_current = language;
    // Nothing installed (Chinese without Qt's file): still tell the windows.
    if (!ok) {
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
    }
    return ok;
}

Language currentLanguage() {
    return g_current;
}

void chooseLanguage(Language language) {
    applyLanguage(language);
    saveLanguage(language);
}

QMenu *createLanguageMenu(QWidget *parent) {
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("language_menu"));
    auto *group = new QActionGroup(menu);
    const struct {
        Language language;
        QString name;
    } entries[] = {{Language::chinese, QStringLiteral("中文")},
                   {Language::english, QStringLiteral("English")}};
    for (const auto &entry : entries) {
        QAction *action = menu->addAction(entry.name);
        action->setCheckable(true);
        action->setData(languageCode(entry.language));
        group->addAction(action);
        const Language language = entry.language;
        QObject::connect(action, &QAction::triggered, menu,
                         [language] { chooseLanguage(language); });
    }
    auto markCurrent = [menu] {
        for (QAction *action : menu->actions())
            action->setChecked(action->data().toString() == languageCode(currentLanguage()));
    };
    QObject::connect(menu, &QMenu::aboutToShow, menu, markCurrent);
    markCurrent();
    return menu;
}

}  // namespace app
