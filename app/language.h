// The window language: Chinese (the source texts) or English. The choice is
// kept in the settings beside the recent-file list and can change while the
// program runs: installing the translators sends every widget a
// LanguageChange event, on which each window sets its texts again.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QMenu;
class QWidget;

namespace app {

enum class Language { chinese, english };

// "zh" / "en"; parseLanguage accepts those and the longer locale names
// ("zh_CN", "en_GB" ...), case-insensitively.
QString languageCode(Language language);
std::optional<Language> parseLanguage(const QString &text);

// The stored choice; Chinese when none is stored or the stored one is junk.
Language savedLanguage();
void saveLanguage(Language language);

// Installs our translation and Qt's own (qtbase_*.qm, so that standard
// dialogs and buttons follow) for `language`, replacing the ones installed
// before. Returns false when one of the files could not be loaded; the
// window texts then fall back on the source texts.
bool applyLanguage(Language language);
Language currentLanguage();

// Applies and stores a language: what the language menu does.
void chooseLanguage(Language language);

// The language menu (titled by its owner): one checkable entry per
// language, each named in its own language, the current one checked.
QMenu *createLanguageMenu(QWidget *parent);

}  // namespace app
